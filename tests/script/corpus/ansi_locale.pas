// Casing, order and number and date texts by the locale: Turkish i, ı, İ, I under tr_TR,
// one set of separators for every number routine, dates that read back.
procedure Main;
var d, x: Double; i: Integer; fs: TFormatSettings; s: string; p: PChar;
begin
  WriteLn(AnsiUpperCase('istanbul ılık'), '|', AnsiLowerCase('İSTANBUL ILIK'), '|', UpperCase('istanbul'), '|', LowerCase('İSTANBUL IŞIK'));
  WriteLn(AnsiCompareText('ılık', 'ILIK'), ' ', AnsiSameText('istanbul', 'İSTANBUL'), ' ', AnsiCompareText('i', 'I'), ' ', AnsiCompareText('ı', 'i'));
  WriteLn(AnsiCompareStr('ç', 'd'), ' ', AnsiCompareStr('Z', 'ç'), ' ', AnsiCompareStr('abc', 'abc'), ' ', AnsiSameStr('ş', 'ş'));
  WriteLn(CompareText('i', 'I'), ' ', SameText('ı', 'I'), ' ', CompareStr('a', 'b'));
  WriteLn(AnsiStrComp('a', 'b'), ' ', AnsiStrIComp('ILIK', 'ılık'), ' ', AnsiStrLComp('abcx', 'abcy', 3), ' ', AnsiStrLIComp('ABCx', 'abcy', 3), ' ', AnsiStrLIComp('ABCx', 'abcy', 4));
  s := Copy('çiğdem ırmak', 1, 100);
  WriteLn(AnsiStrUpper(PChar(s)));
  s := Copy('ÇİĞDEM IRMAK', 1, 100);
  WriteLn(AnsiStrLower(PChar(s)));
  WriteLn(AnsiStrPos('hello world', 'wor'), '|', AnsiStrScan('a,b,c', ','), '|', AnsiStrRScan('a,b,c', ','), '|', AnsiStrLastChar('xyz'), '|', StrByteType('abc', 1));
  s := Copy('''it''''s'' rest', 1, 100);
  p := PChar(s);
  WriteLn(AnsiExtractQuotedStr(p, ''''), '|', p);
  fs.DecimalSeparator := ',';
  fs.CurrencyString := 'TL';
  fs.CurrencyDecimals := 2;
  fs.TwoDigitYearCenturyWindow := 50;
  WriteLn(fs.DecimalSeparator, ' ', fs.CurrencyString, ' ', fs.CurrencyDecimals, ' ', fs.TwoDigitYearCenturyWindow);
  WriteLn(CurrToStr(MaxCurrency));
  x := 1234.5;
  WriteLn(Format('%.2f', [x]), ' ', FloatToStr(x), ' ', FormatFloat('#,##0.00', x), ' ', FloatToStrF(x, ffNumber, 15, 2), ' ', Format('%n', [x]));
  WriteLn(FloatToStr(StrToFloat(FloatToStr(x))), ' ', FloatToStr(StrToFloat(Format('%.3f', [x]))));
  for i := 0 to 5 do begin
    case i of
      0: d := EncodeDate(2026, 12, 13);
      1: d := EncodeDate(1900, 1, 1);
      2: d := EncodeDate(1999, 2, 28);
      3: d := EncodeDate(2100, 7, 4);
      4: d := EncodeDate(1753, 3, 9);
    else
      d := EncodeDate(2000, 2, 29);
    end;
    WriteLn(DateToStr(d), ' ', StrToDate(DateToStr(d)) = d);
  end;
end;
