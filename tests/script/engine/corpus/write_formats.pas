// Write and WriteLn as programs print: several arguments of every basic type, widths,
// precisions, rounding of halves, enumerations and Booleans, without IntToStr.
type TColor = (clRed, clGreenish, Blue);
procedure Main;
var d: Double; s: Single; c: Currency; i: Integer; l: Int64; b: Boolean; ch: Char; wc: WideChar; ws: WideString; us: UnicodeString; v: Variant; col: TColor; by: Byte; sh: ShortInt; w: Word; sm: SmallInt; cd: Cardinal; e: Extended;
begin
  d := 1.5; e := 2.25; s := 0.1; c := 12.345; i := -42; l := 1234567890123; b := True; ch := 'x'; wc := 'y'; ws := 'wide'; us := 'uni';
  v := 3.75; col := clGreenish; by := 200; sh := -5; w := 60000; sm := -300; cd := 4000000000;
  writeln(d); writeln(e); writeln(s); writeln(c); writeln(i, l, b, ch, wc, ws, us);
  writeln(v); v := 'text'; writeln(v); v := 7; writeln(v); v := True; writeln(v);
  writeln(col, ' ', by, ' ', sh, ' ', w, ' ', sm, ' ', cd);
  writeln(i:6, '|', d:10:3, '|', d:12, '|', s:8:2, '|', 'ab':5, '|', b:7, '|', ch:3, '|', c:10:2, '|', l:3);
  writeln(d:-8:2,'|', 'ab':-5, '|', i:-6, '|');
  write('no newline'); writeln; writeln(col:12, '|');
  d := 1.005; writeln(d:0:2); d := 2.675; writeln(d:0:2); d := 0.125; writeln(d:0:2); d := 2.5; writeln(d:0:0);
  d := 1e22; writeln(d:0:1); d := 123.456; writeln(d:0:10); writeln(d:0:20);
  d := 0.1; writeln(d); d := 1/3; writeln(d); d := -123456.789; writeln(d); d := 1e-300; writeln(d); d := 5e-324; writeln(d);
  d := 0.3; writeln(d:25); writeln(d:5); writeln(d:30:25);
  s := 1.5; writeln(s); writeln(s:0:3); s := 0.1; writeln(s:0:10);
  c := -7.5; writeln(c); writeln(c:0:1); writeln(c:8);
  d := 9.995; writeln(d:0:2); d := 0.95; writeln(d:0:1); d := 0.05; writeln(d:0:1);
  d := 1e16; writeln(d:0:1); d := 123456789012345678; writeln(d:0:0);
  d := 0.1; for i := 13 to 19 do writeln(i, ' ', d:0:i);
  s := 0.1; for i := 6 to 10 do writeln(i, ' ', s:0:i);
  d := 0.3; for i := 8 to 12 do writeln(i, ' ', d:i);
end;
