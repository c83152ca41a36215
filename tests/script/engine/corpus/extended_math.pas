// The math routines on Extended answer with all 80 bits (a square root is exact to the
// last of them), those on a Double with a Double's.
procedure Main;
var x: Extended; d: Double; i: Integer;
begin
  i := 2;
  x := 2;
  d := 2;
  WriteLn(Sqrt(x));
  WriteLn(Sqrt(d));
  WriteLn(Sqrt(i));
  WriteLn(Sqrt(0.1));
  x := 2.675;
  WriteLn(Int(x), ' ', Frac(x));
  WriteLn(Format('%.2f %.2f', [Int(x * 100) / 100, Frac(x) * 100]));
  WriteLn(Format('%.12f %.12f %.12f', [Power(1.05, 10), Exp(1), Ln(10)]));
  WriteLn(Format('%.2f', [Power(x, 1)]), ' ', Abs(-x), ' ', Sqr(x));
  d := x;
  WriteLn(Abs(-d), ' ', Sqr(d));
  x := 1e-4000;
  WriteLn(x > 0, ' ', x * 1e4000);
end;
