// Integer types at their limits: values wrap as the types do.
procedure Main;
var
  b: Byte; sb: ShortInt; w: Word; sm: SmallInt; c: Cardinal; i: Integer; x: Int64;
begin
  b := 255; b := b + 1; WriteLn('byte ' + IntToStr(b));
  b := 0; b := b - 1; WriteLn('byte ' + IntToStr(b));
  sb := 127; sb := sb + 1; WriteLn('shortint ' + IntToStr(sb));
  sb := -128; sb := sb - 1; WriteLn('shortint ' + IntToStr(sb));
  w := 65535; w := w + 1; WriteLn('word ' + IntToStr(w));
  sm := 32767; sm := sm + 1; WriteLn('smallint ' + IntToStr(sm));
  c := 0; c := c - 1; WriteLn('cardinal ' + IntToStr(c));
  c := 4294967295; c := c + 2; WriteLn('cardinal ' + IntToStr(c));
  i := 2147483647; i := i + 1; WriteLn('integer ' + IntToStr(i));
  i := -2147483647 - 1; i := i - 1; WriteLn('integer ' + IntToStr(i));
  i := 65536; i := i * 65536; WriteLn('integer ' + IntToStr(i));
  x := 9223372036854775807; x := x + 1; WriteLn('int64 ' + IntToStr(x));
  x := 3000000000; x := x * 4; WriteLn('int64 ' + IntToStr(x));
  WriteLn('high ' + IntToStr(High(Integer)) + ' ' + IntToStr(Low(Integer)));
  WriteLn('high ' + IntToStr(High(Byte)) + ' ' + IntToStr(High(Word)) + ' ' + IntToStr(High(Cardinal)));
  WriteLn('high ' + IntToStr(High(Int64)) + ' ' + IntToStr(Low(Int64)));
  i := 1000; b := i; WriteLn('narrow ' + IntToStr(b));
  i := -1; w := i; WriteLn('narrow ' + IntToStr(w));
  x := 4294967296 + 5; i := x; WriteLn('narrow ' + IntToStr(i));
end;
