// The precision each float literal and each operation computes in: a literal is a Single
// when a Single holds it exactly, else an Extended; an integer beside a Single is made a
// Single and the sum, product or quotient is rounded to a Single; a Double beside an
// Extended literal computes in Extended; integers divided give a Double. Square roots
// keep their argument's precision (an integer's and a constant's are Extended). Each
// value below differs between two of the precisions.
const
  Half = 0.5;
  Tenth = 0.1;
  Big = 16777217.0;

procedure Main;
var
  i: Integer;
  n: Int64;
  u: Cardinal;
  w: Word;
  s: Single;
  d, x: Double;
  e: Extended;
  k: Integer;
begin
  WriteLn('literal sizes ', SizeOf(Double(1.5)), ' ', SizeOf(0.25), ' ', SizeOf(1.0), ' ', SizeOf(1.5), ' ', SizeOf(2.5E3), ' ', SizeOf(1e10),
    ' ', SizeOf(0.1), ' ', SizeOf(1.0000001), ' ', SizeOf(16777217.0), ' ', SizeOf(3.4e38), ' ', SizeOf(1e-45));
  WriteLn('constant sizes ', SizeOf(Half), ' ', SizeOf(Tenth), ' ', SizeOf(Big), ' ', SizeOf(-1.5), ' ', SizeOf(1.5 + 0.5),
    ' ', SizeOf(1.5 * 0.1), ' ', SizeOf(3 / 2));
  i := 100000001;
  n := 100000000000001;
  u := 4000000001;
  w := 65535;
  d := 2;
  s := 1.5;
  WriteLn('expression sizes ', SizeOf(i + 1.0), ' ', SizeOf(i / 3.0), ' ', SizeOf(n + 1.0), ' ', SizeOf(w * 1.5),
    ' ', SizeOf(i / 3), ' ', SizeOf(i / i), ' ', SizeOf(d * 0.25), ' ', SizeOf(d * 1.0000001), ' ', SizeOf(d / (i + 1.0)),
    ' ', SizeOf(s * i), ' ', SizeOf(s * 2.0), ' ', SizeOf(s * 0.1), ' ', SizeOf(s + d), ' ', SizeOf(s + e));
  // an integer beside a Single literal: the Single's 24 bits
  d := i + 1.0; WriteLn('i + 1.0 = ', d:0:1);
  d := i - 1.0; WriteLn('i - 1.0 = ', d:0:1);
  d := i * 1.5; WriteLn('i * 1.5 = ', d:0:1);
  d := i / 3.0; WriteLn('i / 3.0 = ', d:0:4);
  d := i + Half; WriteLn('i + Half = ', d:0:1);
  d := n + 1.0; WriteLn('n + 1.0 = ', d:0:1);
  d := u + 0.5; WriteLn('u + 0.5 = ', d:0:2);
  d := i * Double(1.5); WriteLn('i * Double(1.5) = ', d:0:1);
  if i + 1.0 = 100000002 then WriteLn('equal as Singles') else WriteLn('unequal');
  k := 16777217;
  d := k * 1.0; WriteLn('k * 1.0 = ', d:0:1);
  // integers divided: a Double, also when an Extended keeps it
  e := i / 3; WriteLn('i / 3 = ', e:0:20);
  // a Double with an Extended literal: Extended, rounded to a Double when stored
  d := 3;
  x := d * 0.1; WriteLn('3 * 0.1 = ', x:0:20);
  x := d * Tenth; WriteLn('3 * Tenth = ', x:0:20);
  e := d * 0.1; WriteLn('3 * 0.1 kept = ', e:0:22);
  x := 0.5;
  for k := 1 to 13 do
    x := x * 1.0000001 + 0.25;
  WriteLn('13 turns of x * 1.0000001 + 0.25 = ', x:0:20);
  x := 3;
  x := x * 0.1 - 0.3; WriteLn('3 * 0.1 - 0.3 = ', x:0:25);
  x := 0.3 + x * 1.1; WriteLn('0.3 + x * 1.1 = ', x:0:25);
  e := 3;
  e := e * 0.1 - 0.3; WriteLn('3 * 0.1 - 0.3 kept = ', e:0:25);
  e := 2;
  e := 1.0000001 * e + 1.1; WriteLn('1.0000001 * e + 1.1 kept = ', e:0:20);
  // Single arithmetic rounds each result
  s := 0.1;
  d := s * 3; WriteLn('s * 3 = ', d:0:15);
  d := s / 3; WriteLn('s / 3 = ', d:0:15);
  d := s + s + s; WriteLn('s + s + s = ', d:0:15);
  d := s - 0.5; WriteLn('s - 0.5 = ', d:0:15);
  d := -s; WriteLn('-s = ', d:0:15);
  d := s * 0.1; WriteLn('s * 0.1 = ', d:0:17);
  d := Sqr(s * 3); WriteLn('Sqr(s * 3) = ', d:0:17);
  s := 16777216;
  s := s + 1; WriteLn('16777216 + 1 = ', s:0:1);
  // an Extended made a Single is rounded once: 1 + 2^-24 + 2^-60 is above the tie
  e := 1;
  e := e + 5.9604644775390625E-8 + 8.67361737988403547205962240695953369140625E-19;
  s := e;
  d := s;
  WriteLn('Extended to Single = ', d:0:10);
  x := e;
  WriteLn('Extended to Double = ', x:0:10);
  // square roots
  s := 2;
  d := 2;
  i := 2;
  WriteLn('sqrt sizes ', SizeOf(Sqrt(s)), ' ', SizeOf(Sqrt(d)), ' ', SizeOf(Sqrt(i)), ' ', SizeOf(Sqrt(2)), ' ', SizeOf(Sqrt(2.0)),
    ' ', SizeOf(Sqrt(i * 1.5)));
  e := Sqrt(s); WriteLn('Sqrt(Single) = ', e:0:20);
  e := Sqrt(d); WriteLn('Sqrt(Double) = ', e:0:20);
  e := Sqrt(i); WriteLn('Sqrt(Integer) = ', e:0:20);
  e := Sqrt(2.0); WriteLn('Sqrt(2.0) = ', e:0:20);
  e := Sqrt(i * 1.5); WriteLn('Sqrt(i * 1.5) = ', e:0:20);
  s := 0.1;
  e := Sqrt(s); WriteLn('Sqrt(0.1 as Single) = ', e:0:20);
  e := Sqrt(0.1); WriteLn('Sqrt(0.1) = ', e:0:20);
  s := -1;
  try
    e := Sqrt(s);
    WriteLn(e:0:2);
  except
    on err: Exception do WriteLn(err.ClassName, ': ', err.Message);
  end;
  d := 0;
  try
    e := Sqrt(d - 4);
    WriteLn(e:0:2);
  except
    on err: Exception do WriteLn(err.ClassName, ': ', err.Message);
  end;
end;
