// Texts, conversions and numbers under the regional settings.
procedure Main;
var s: Single; dbl: Double; e: Extended; i64: Int64; b: Boolean; c: Currency; g, g2: TGUID;
begin
  WriteLn(AnsiQuotedStr('it''s', ''''), ' ', AnsiQuotedStr('a"b', '"'), ' ', AnsiDequotedStr('''x''''y''', ''''), ' ', AnsiDequotedStr('plain', ''''));
  WriteLn(IsValidIdent('_abc1'), ' ', IsValidIdent('1abc'), ' ', IsValidIdent(''), ' ', IsValidIdent('a.b'));
  WriteLn(IsDelimiter('/.', 'a/b', 2), ' ', IsDelimiter('/.', 'a/b', 1), ' ', LastDelimiter('/.', 'x/y.z'), ' ', LastDelimiter('#', 'abc'));
  WriteLn(AnsiPos('lo', 'hello lo'), ' ', AnsiPos('zz', 'hello'));
  WriteLn(Length(AdjustLineBreaks('a'#13#10'b'#13'c'#10'd', tlbsLF)), ' ', Length(AdjustLineBreaks('a'#10'b', tlbsCRLF)));
  WriteLn(AnsiSameText('Hello', 'hELLO'), ' ', AnsiSameStr('a', 'A'), ' ', AnsiCompareStr('a', 'a'), ' ', WideSameText('X', 'x'), ' ', WideCompareStr('b', 'a') > 0);
  WriteLn(StrToBool('true'), ' ', StrToBool('0'), ' ', StrToBoolDef('maybe', True), ' ', TryStrToBool('FALSE', b), ' ', b);
  WriteLn(TryStrToInt64('9000000000', i64), ' ', i64, ' ', TryStrToInt64('12x', i64), ' ', i64);
  WriteLn(FloatToStr(2.5), ' ', FloatToStr(-0.125), ' ', FloatToStr(1e20), ' ', FloatToStr(123456789012), ' ', FloatToStr(1/3));
  WriteLn(FormatFloat('#,##0.00', 1234567.891), ' ', FormatFloat('0.000', -2.5), ' ', FormatFloat('00000', 42));
  WriteLn(FloatToStrF(1234.5678, ffFixed, 15, 2), ' ', FloatToStrF(1234567.5, ffNumber, 15, 1), ' ', FloatToStrF(0.5, ffGeneral, 15, 0));
  WriteLn(TryStrToFloat(FloatToStr(2.5), s), ' ', s:0:3, ' ', TryStrToFloat(FloatToStr(1.125), dbl), ' ', dbl:0:4);
  WriteLn(TryStrToFloat(FloatToStr(-7.75), e), ' ', e:0:3, ' ', TryStrToFloat('abc', dbl), ' ', dbl:0:4);
  WriteLn(StrToFloatDef('x', 9.5):0:2, ' ', StrToFloatDef(FloatToStr(3.25), 0):0:2);
  c := FloatToCurr(12.34567);
  WriteLn(CurrToStr(c), ' ', TryStrToCurr(FloatToStr(5.5), c), ' ', CurrToStr(c));
  g := StringToGUID('{01234567-89AB-CDEF-0123-456789ABCDEF}');
  WriteLn(GUIDToString(g), ' ', g.D1, ' ', g.D4[7]);
  g2 := StringToGUID('{01234567-89AB-CDEF-0123-456789ABCDEF}');
  WriteLn(IsEqualGUID(g, g2), ' ', CreateGUID(g2), ' ', IsEqualGUID(g, g2));
end;
