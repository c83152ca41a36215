// Extended arithmetic, conversions to and from the other number types and the math
// routines, printed through Format.
function Half(X: Extended): Extended;
begin
  Result := X / 2;
end;

procedure Main;
var x, y: Extended; d: Double; s: Single; c: Currency; i: Integer; n: Int64;
begin
  x := 1 / 3;
  WriteLn(Format('%.12f', [x]));
  y := x * 3;
  WriteLn(Format('%.12f', [y]));
  x := 1234567.875;
  WriteLn(Format('%.3f', [x]));
  WriteLn(Format('%.4e', [x]));
  d := x;
  s := x;
  WriteLn(Format('%.3f %.1f', [d, s]));
  x := Half(Half(10));
  WriteLn(Format('%.2f', [x]));
  x := -2.5;
  WriteLn(IntToStr(Trunc(x)) + ' ' + IntToStr(Round(x)) + ' ' + IntToStr(Round(-3.5)));
  x := 7.75;
  WriteLn(Format('%.2f %.2f', [Int(x), Frac(x)]));
  i := 9;
  x := i;
  x := Sqrt(x);
  WriteLn(Format('%.6f', [x]));
  n := 123456789012;
  x := n;
  WriteLn(Format('%.1f', [x]));
  c := 19.99;
  x := c * 3;
  WriteLn(Format('%.2f', [x]));
  x := 0.1 + 0.2;
  if Abs(x - 0.3) < 1e-12 then WriteLn('close to 0.3');
  x := 2;
  if x > 1.5 then WriteLn('compare greater');
  x := Power(2, 10) + Exp(0) + Ln(1);
  WriteLn(Format('%.1f', [x]));
  WriteLn(FloatToStr(2.5) + ' ' + FloatToStr(-0.125) + ' ' + FloatToStr(100.25));
end;
