// import: sysutils
// Amounts in Extended round as the 80-bit type rounds them: a literal with three
// decimals (2.675, 1.005) is an Extended just below or above its tie and prints as the
// run-time library prints it, while the same literal kept in a Double is the Double's
// value. Arithmetic, conversions, records, arrays and parameters keep all 80 bits.
type
  TLine = record
    Code: Byte;
    Amount: Extended;
    Count: Integer;
  end;
  TPair = record
    A: Extended;
    B: Extended;
  end;

function Net(Gross, Rate: Extended): Extended;
begin
  Result := Gross / (1 + Rate / 100);
end;

procedure Scale(var X: Extended; K: Integer);
begin
  X := X * K;
end;

function Twice(const D: Double): Double;
begin
  Result := D * 2;
end;

procedure Main;
const
  Rate = 18;
  Price = 2.675;
var
  x, y, z: Extended;
  d, e: Double;
  s: Single;
  c: Currency;
  i: Integer;
  n: Int64;
  line: TLine;
  pair: TPair;
  list: array[0..2] of Extended;
  dyn: array of Extended;
  t: string;
  v: Variant;
begin
  WriteLn('sizes ', SizeOf(Extended), ' ', SizeOf(TLine), ' ', SizeOf(TPair), ' ', SizeOf(list), ' ', SizeOf(Double));
  // literals straight to the number routines
  WriteLn(Format('%.2f %.3f %.2f %.1f %.1f', [2.675, 1.0005, 1.005, 0.45, 1.45]));
  WriteLn(FloatToStr(2.675), ' ', FloatToStr(0.1), ' ', FloatToStr(1.0005), ' ', FloatToStr(1e-20));
  WriteLn(FormatFloat('0.00', 2.675), ' ', FormatFloat('#,##0.000', 1234.0005), ' ', FormatFloat('0.00', 1.005));
  WriteLn(FloatToStrF(2.675, ffFixed, 18, 2), ' ', FloatToStrF(1.005, ffNumber, 18, 2), ' ', FloatToStrF(2.675, ffGeneral, 3, 0));
  WriteLn(0.5, ' ', 0.1, ' ', 2.675, ' ', -1.005);
  // Extended variables
  x := 2.675;
  WriteLn(Format('%.2f|%.18f|%e|%g|%n|%m', [x, x, x, x, x, x]));
  WriteLn(x);
  WriteLn(x:0:2, ' ', x:0:20, ' ', x:12:3);
  Str(x:0:2, t);
  WriteLn(t);
  x := 1;
  x := x / 3;
  WriteLn(x);
  WriteLn(Format('%.18f %.10e', [x, x]), ' ', FloatToStrF(x, ffFixed, 20, 20), ' ', FloatToStr(x));
  y := 2;
  y := y / 3;
  WriteLn(y:30:25, ' ', Format('%.18f', [y]));
  x := 123456789;
  x := x / 7;
  WriteLn(Format('%.18f', [x]), ' ', FloatToStrF(x, ffFixed, 18, 18));
  // Double variables stay Doubles
  d := 2.675;
  WriteLn(Format('%.2f', [d]), ' ', FloatToStr(d), ' ', FormatFloat('0.00', d));
  WriteLn(d);
  d := 0.1;
  e := d * 0.1;
  WriteLn(Format('%.20e', [e]));
  e := d * d;
  WriteLn(Format('%.20e', [e]));
  e := d + 0.5;
  WriteLn(Format('%.20e', [e]));
  WriteLn(Format('%.20e', [d * 0.1]));
  e := Twice(2.675);
  WriteLn(Format('%.2f', [e / 2]));
  // rounding and truncation
  x := 2.675;
  WriteLn(Round(2.5), ' ', Round(3.5), ' ', Round(x * 100), ' ', Trunc(x * 1000), ' ', Round(-x * 100), ' ', Trunc(-x));
  x := 0.285;
  WriteLn(Round(x * 100), ' ', Trunc(x * 100), ' ', Round(1.005 * 100), ' ', Trunc(1.005 * 1000));
  d := 0.285;
  WriteLn(Round(d * 100), ' ', Trunc(d * 100));
  // conversions
  x := 1.0005;
  d := x;
  s := x;
  i := Round(x * 10000);
  n := Trunc(x * 1e15);
  WriteLn(Format('%.20e %.10e', [d, s]), ' ', i, ' ', n);
  x := d;
  WriteLn(x);
  x := s;
  WriteLn(x);
  i := 7;
  x := i;
  x := x / 2;
  WriteLn(x);
  n := 1234567890123456789;
  x := n;
  WriteLn(x);
  n := Trunc(x);
  WriteLn(n);
  // currency beside Extended
  c := 2.675;
  x := c;
  WriteLn(CurrToStr(c), ' ', Format('%.2f', [x]), ' ', x);
  x := 19.995;
  c := x;
  WriteLn(CurrToStr(c), ' ', CurrToStr(x * 3));
  c := 10;
  x := c;
  x := x / 3;
  WriteLn(x);
  c := x;
  WriteLn(CurrToStr(c));
  // mixed expressions
  x := 100;
  WriteLn(Format('%.2f', [Net(118, Rate)]), ' ', Format('%.4f', [x * Price + 0.005]), ' ', Format('%.2f', [x / 3 * 3]));
  d := 1.1;
  x := d * 1.1;
  y := d;
  y := y * d;
  WriteLn(x, ' ', y);
  i := 3;
  WriteLn(Format('%.20e', [i / 10]), ' ', Format('%.20e', [i * 0.1]), ' ', Format('%.2f', [i * 0.855]));
  if 0.1 + 0.2 = 0.3 then WriteLn('sum equal') else WriteLn('sum differs');
  d := 0.1;
  if d = 0.1 then WriteLn('double equal') else WriteLn('double differs');
  x := 0.1;
  if x = 0.1 then WriteLn('extended equal') else WriteLn('extended differs');
  if x > d then WriteLn('extended above') else WriteLn('extended not above');
  WriteLn(Abs(-x), ' ', Sqr(x), ' ', -x);
  // records, arrays and parameters keep the 80 bits
  line.Code := 7;
  line.Amount := 1.005;
  line.Count := 3;
  Scale(line.Amount, line.Count);
  WriteLn(line.Code, ' ', line.Count, ' ', Format('%.3f', [line.Amount]), ' ', line.Amount);
  pair.A := 2.675;
  pair.B := pair.A * 2;
  WriteLn(pair.A, ' ', pair.B);
  list[0] := 1.005;
  list[1] := 2.675;
  list[2] := list[0] + list[1];
  WriteLn(Format('%.2f %.2f %.2f', [list[0], list[1], list[2]]));
  SetLength(dyn, 3);
  for i := 0 to 2 do
    dyn[i] := (i + 1) * 1.005;
  WriteLn(Format('%.2f %.2f %.2f', [dyn[0], dyn[1], dyn[2]]), ' ', dyn[2]);
  x := 2.675;
  Scale(x, 10);
  WriteLn(x);
  // text to Extended
  x := StrToFloat('2.675');
  WriteLn(Format('%.2f', [x]), ' ', x);
  if TryStrToFloat('1.005', x) then WriteLn(Format('%.2f', [x]));
  // a variant holds a Double
  x := 2.675;
  v := x;
  WriteLn(Format('%.2f', [Double(v)]));
  x := 1e4000;
  WriteLn(FloatToStr(x), ' ', x > 1e300);
end;
