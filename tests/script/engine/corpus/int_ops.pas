// div and mod take the sign of the dividend; shifts, bit operators, precedence.
procedure Show(const Name: string; v: Int64);
begin
  WriteLn(Name + ' = ' + IntToStr(v));
end;

procedure Main;
var a, b, r: Integer; x, y: Int64;
begin
  a := 17; b := 5;
  r := a div b; Show('17 div 5', r);
  r := a mod b; Show('17 mod 5', r);
  a := -17;
  r := a div b; Show('-17 div 5', r);
  r := a mod b; Show('-17 mod 5', r);
  b := -5;
  r := a div b; Show('-17 div -5', r);
  r := a mod b; Show('-17 mod -5', r);
  a := 17;
  r := a div b; Show('17 div -5', r);
  r := a mod b; Show('17 mod -5', r);
  a := 1; r := a shl 10; Show('1 shl 10', r);
  a := 1024; r := a shr 3; Show('1024 shr 3', r);
  a := $F0; b := $3C;
  r := a and b; Show('and', r);
  r := a or b; Show('or', r);
  r := a xor b; Show('xor', r);
  r := not a; Show('not', r);
  r := 2 + 3 * 4 - 10 div 3; Show('prec', r);
  r := (2 + 3) * (4 - 1); Show('paren', r);
  x := 1; x := x shl 40; Show('int64 shl', x);
  x := 123456789012; y := 1000;
  Show('int64 div', x div y);
  Show('int64 mod', x mod y);
  x := -123456789012;
  Show('int64 neg div', x div y);
  Show('int64 neg mod', x mod y);
  r := -7; r := Abs(r); Show('abs', r);
  r := Sqr(12); Show('sqr', r);
  if Odd(7) then WriteLn('7 odd');
  if not Odd(8) then WriteLn('8 even');
end;
