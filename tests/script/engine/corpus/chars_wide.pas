// Characters, wide strings, casts between ordinals and characters, typed constants.
type
  TPoint3 = record
    X, Y, Z: Integer;
  end;
  TShape = record
    Name: string;
    Origin: TPoint3;
    Scale: Double;
  end;
const
  Primes: array[0..4] of Integer = (2, 3, 5, 7, 11);
  Greeting = 'Hi';

function Shift(c: Char; n: Integer): Char;
begin
  Result := Chr((Ord(c) - Ord('a') + n) mod 26 + Ord('a'));
end;

procedure Main;
var
  w: WideString; u: UnicodeString; s: string; c: Char; wc: WideChar;
  i, total: Integer; sh: TShape; b: Byte; cur: Currency; d: Double;
begin
  w := 'wide';
  u := w + ' text';
  s := u;
  WriteLn(s + ' ' + IntToStr(Length(u)));
  wc := u[1];
  c := 'q';
  WriteLn(IntToStr(Ord(wc)) + ' ' + IntToStr(Ord(c)) + ' ' + Shift('x', 3) + Shift('a', 25));
  s := '';
  for c := 'a' to 'e' do s := s + UpperCase(c);
  WriteLn(s);
  total := 0;
  for i := Low(Primes) to High(Primes) do total := total + Primes[i];
  WriteLn(Greeting + ' ' + IntToStr(total));
  sh.Name := 'box';
  sh.Origin.X := 1;
  sh.Origin.Y := 2;
  sh.Origin.Z := 3;
  sh.Scale := 1.5;
  with sh.Origin do WriteLn(sh.Name + ' ' + IntToStr(X + Y + Z));
  WriteLn(Format('%.2f', [sh.Scale * 2]));
  b := Byte(300);
  WriteLn(IntToStr(b) + ' ' + IntToStr(Integer('A')) + ' ' + Char(66));
  cur := 10.5;
  cur := cur * 3 + 0.25;
  d := cur;
  WriteLn(Format('%.4f', [d]));
  i := Ord(True) + Ord(False);
  WriteLn(IntToStr(i) + ' ' + BoolToStr(i = 1, True));
end;
