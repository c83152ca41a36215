// Encoding, decoding and the parts of a date.
procedure Show(const D: TDateTime);
var y, m, dd, h, n, s, z, dow: Word; leap: Boolean;
begin
  DecodeDate(D, y, m, dd);
  DecodeTime(D, h, n, s, z);
  leap := DecodeDateFully(D, y, m, dd, dow);
  WriteLn(y, ' ', m, ' ', dd, ' ', h, ' ', n, ' ', s, ' ', z, ' dow=', DayOfWeek(D), ' ', dow, ' iso=', DayOfTheWeek(D),
    ' doy=', DayOfTheYear(D), ' dim=', DaysInMonth(D), ' diy=', DaysInYear(D), ' leap=', leap);
  WriteLn('  parts ', YearOf(D), ' ', MonthOf(D), ' ', WeekOf(D), ' ', DayOf(D), ' ', HourOf(D), ' ', MinuteOf(D), ' ',
    SecondOf(D), ' ', MilliSecondOf(D), ' unix=', DateTimeToUnix(D));
  WriteLn('  date=', DateOf(D):0:6, ' time=', TimeOf(D):0:9, ' end=', EndOfTheMonth(D):0:8);
end;

procedure Main;
var d: TDateTime; ts: TTimeStamp;
begin
  Show(EncodeDate(2024, 2, 29) + EncodeTime(13, 45, 30, 250));
  Show(EncodeDate(1999, 12, 31) + EncodeTime(23, 59, 59, 400));
  Show(EncodeDate(2023, 1, 1));
  Show(EncodeDate(2021, 1, 3) + EncodeTime(0, 0, 1, 0));
  Show(EncodeDate(1970, 1, 1));
  Show(EncodeDate(1899, 12, 30) + EncodeTime(6, 0, 0, 0));
  Show(EncodeDate(2100, 2, 28));
  WriteLn(DaysInAMonth(2023, 2), ' ', DaysInAMonth(2024, 2), ' ', DaysInAMonth(2000, 2), ' ', DaysInAMonth(1900, 2), ' ', DaysInAMonth(2024, 12));
  WriteLn(IsLeapYear(1900), ' ', IsLeapYear(2000), ' ', IsLeapYear(2024), ' ', IsLeapYear(2023));
  d := 7;
  WriteLn(TryEncodeDate(2023, 2, 29, d), ' ', d:0:1, ' ', TryEncodeDate(2024, 2, 29, d), ' ', d:0:1);
  d := 7;
  WriteLn(TryEncodeTime(24, 0, 0, 0, d), ' ', d:0:1, ' ', TryEncodeTime(12, 0, 0, 0, d), ' ', d:0:3);
  WriteLn(DateTimeToUnix(EncodeDate(1970, 1, 1)), ' ', UnixToDateTime(86400):0:6, ' ', UnixToDateTime(-86400):0:6);
  WriteLn(DateTimeToUnix(EncodeDate(2038, 1, 19) + EncodeTime(3, 14, 8, 0)));
  ts := DateTimeToTimeStamp(EncodeDate(2024, 2, 29) + EncodeTime(12, 0, 0, 5));
  WriteLn(ts.Date, ' ', ts.Time, ' ', TimeStampToDateTime(ts):0:9);
end;
