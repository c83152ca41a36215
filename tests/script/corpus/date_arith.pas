// Date arithmetic: increments and spans.
procedure Spans(const A, B: TDateTime);
begin
  WriteLn(YearsBetween(A, B), ' ', MonthsBetween(A, B), ' ', WeeksBetween(A, B), ' ', DaysBetween(A, B), ' ',
    HoursBetween(A, B), ' ', MinutesBetween(A, B), ' ', SecondsBetween(A, B), ' ', MilliSecondsBetween(A, B));
end;

procedure Main;
var d: TDateTime; y, m, dd: Word;
begin
  d := EncodeDate(2024, 1, 31) + EncodeTime(10, 30, 0, 0);
  WriteLn(IncMonth(d, 1):0:6, ' ', IncMonth(d, 13):0:6, ' ', IncMonth(d, -2):0:6, ' ', IncYear(EncodeDate(2024, 2, 29), 1):0:6);
  WriteLn(IncWeek(d, 2):0:6, ' ', IncDay(d, -40):0:6, ' ', IncHour(d, 30):0:6, ' ', IncMinute(d, -90):0:6);
  WriteLn(IncSecond(d, 86400):0:6, ' ', IncMilliSecond(d, 1500):0:9);
  Spans(EncodeDate(2024, 3, 1), EncodeDate(2024, 1, 1));
  Spans(EncodeDate(2020, 1, 1), EncodeDate(2024, 6, 30));
  Spans(EncodeDate(2024, 1, 1) + EncodeTime(12, 0, 0, 0), EncodeDate(2024, 1, 1));
  Spans(EncodeDate(2000, 2, 29), EncodeDate(2001, 2, 28));
  Spans(EncodeDate(2023, 12, 31) + EncodeTime(23, 59, 59, 999), EncodeDate(2024, 1, 1));
  y := 2024; m := 1; dd := 31;
  IncAMonth(y, m, dd, 1);
  WriteLn(y, '-', m, '-', dd);
  IncAMonth(y, m, dd, -14);
  WriteLn(y, '-', m, '-', dd);
  ReplaceTime(d, EncodeTime(8, 0, 0, 0));
  WriteLn(d:0:6);
  ReplaceDate(d, EncodeDate(2000, 1, 1));
  WriteLn(d:0:6);
  WriteLn(FloatToDateTime(45000.25):0:2);
end;
