// Comments of three kinds, literals and names in any letter case.
{ a brace comment (* with the other kind inside *) }
(* a parenthesis comment { with braces inside } *)
const
  HexByte = $FF;   // line comment after a constant
  Mixed = $10 + 010;

procedure Main;
var s: string; MyValue: Integer; c: Char;
begin
  S := 'It''s ' + 'quoted: ''x''';
  WriteLn(s);
  s := 'line1'#13#10'line2';
  WriteLn(IntToStr(Length(s)) + ' ' + IntToStr(Ord(s[6])) + ' ' + IntToStr(Ord(s[7])));
  s := #72#$69 + '!';
  WriteLn(s);
  c := #$41;
  WriteLn(c + 'BC');
  WriteLn('{not a comment} (*nor this*) // nor this');
  MYVALUE := HexByte;
  myvalue := MyValue + Mixed;
  wRiTeLn(IntToStr(MyValue));
  BEGIN
    writeln('nested ' + INTTOSTR($7fffffff));
  END;
  s := '';
  WriteLn('[' + s + '] ' + IntToStr(Length('')));
  WriteLn('tab:'#9'end');
end;
