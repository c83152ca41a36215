// Dates and times as text under the regional settings.
procedure Main;
var d, r: TDateTime;
begin
  d := EncodeDate(2024, 2, 9) + EncodeTime(8, 5, 7, 45);
  WriteLn(FormatDateTime('dd/mm/yyyy hh:nn:ss', d));
  WriteLn(FormatDateTime('d/m/yy h:n:s', d));
  WriteLn(FormatDateTime('dddd, d mmmm yyyy', d));
  WriteLn(FormatDateTime('ddd mmm', d + 3));
  WriteLn(FormatDateTime('yyyy"/"mm', d));
  WriteLn(FormatDateTime('hh:nn:ss.zzz', d));
  WriteLn(FormatDateTime('hh:nn am/pm', d), FormatDateTime(' h AM/PM', d + 0.5), FormatDateTime(' h a/p', d));
  WriteLn(DateToStr(d), '|', TimeToStr(d), '|', DateTimeToStr(d), '|', DateTimeToStr(EncodeDate(2024, 12, 25)));
  WriteLn(TryStrToDate(DateToStr(d), r), ' ', r:0:6);
  WriteLn(TryStrToTime(TimeToStr(d), r), ' ', r:0:6);
  WriteLn(TryStrToDateTime(DateTimeToStr(d), r), ' ', r:0:6);
  WriteLn(TryStrToDate('hello', r), ' ', StrToDateDef('x', 3):0:1, ' ', StrToTimeDef('25:00:00', 4):0:1);
  WriteLn(StrToTime(FormatDateTime('hh:nn', EncodeTime(13, 30, 0, 0))):0:6);
end;
