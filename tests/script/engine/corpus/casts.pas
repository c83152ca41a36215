// Value casts between ordinal types, characters, enumerations, strings and variants.
type
  TDay = (dMon, dTue, dWed);

procedure Main;
var i: Integer; b: Byte; c: Char; d: TDay; s: string; v: Variant; x: Int64; w: WideChar; ws: WideString;
begin
  i := 300;
  WriteLn(IntToStr(Byte(i)) + ' ' + IntToStr(ShortInt(200)) + ' ' + IntToStr(Word(-1)) + ' ' + IntToStr(SmallInt(40000)));
  WriteLn(IntToStr(Cardinal(-1)) + ' ' + IntToStr(Int64(Cardinal(-2))) + ' ' + IntToStr(Integer(4294967295)));
  c := Char(65);
  b := Byte('z');
  WriteLn(c + ' ' + IntToStr(b) + ' ' + IntToStr(Ord(c)) + ' ' + Chr(Ord(c) + 1));
  d := TDay(2);
  WriteLn(IntToStr(Ord(d)) + ' ' + IntToStr(Integer(dTue)) + ' ' + IntToStr(Ord(Boolean(1))) + ' ' + IntToStr(Integer(True)));
  x := 1;
  x := x shl 33;
  WriteLn(IntToStr(Integer(x + 7)) + ' ' + IntToStr(Word(x + 65537)));
  s := string(PChar('chars'));
  WriteLn(s + ' ' + IntToStr(Length(PChar(s))));
  v := Variant(12);
  i := Integer(v) + 1;
  WriteLn(IntToStr(i) + ' ' + string(v));
  w := WideChar(#$0130);
  ws := w;
  WriteLn(IntToStr(Ord(w)) + ' ' + IntToStr(Length(ws)));
  WriteLn(IntToStr(Trunc(7 / 2)) + ' ' + IntToStr(Round(i * 1.5)));
end;
