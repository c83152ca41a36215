// Prints number_formats.pas's table with Free Pascal's run-time library:
//   fpc FormatTableGen.pas && ./FormatTableGen > number_formats.C.expected
//   ./FormatTableGen , . TRY 0 1 2 > number_formats.tr_TR.expected
// The arguments, when given, are the decimal and thousands separators, the currency
// string, CurrencyFormat, NegCurrFormat and CurrencyDecimals to format with.
program FormatTableGen;
{$mode delphi}{$H+}
uses SysUtils;
{$I number_formats.pas}
begin
  if ParamCount >= 6 then begin
    DefaultFormatSettings.DecimalSeparator := ParamStr(1)[1];
    DefaultFormatSettings.ThousandSeparator := ParamStr(2)[1];
    DefaultFormatSettings.CurrencyString := ParamStr(3);
    DefaultFormatSettings.CurrencyFormat := StrToInt(ParamStr(4));
    DefaultFormatSettings.NegCurrFormat := StrToInt(ParamStr(5));
    DefaultFormatSettings.CurrencyDecimals := StrToInt(ParamStr(6));
  end;
  Main;
end.
