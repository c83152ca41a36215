// exit: 2
// What this system does its own way: "\" in paths, file dates as DOS date-times, the
// handles of the script's own files only, and a drive letter as an error.
procedure Main;
var h, h2, n: Integer; sr: TSearchRec; d: TDateTime;
begin
  WriteLn(PathDelim, ' ', MAX_PATH, ' ', faAnyFile, ' ', PathSep);
  WriteLn(ExtractFileName('sub\dir\a.txt'), '|', ExtractFilePath('sub\dir\a.txt'), '|', ChangeFileExt('x\y.pas', '.txt'));
  WriteLn(WrapText('the quick brown fox jumps over the lazy dog', '|', [' '], 10));
  WriteLn(DateTimeToUnix(EncodeDate(1999, 12, 31) + EncodeTime(23, 59, 59, 999)), ' ', DateTimeToUnix(EncodeDate(1999, 12, 31) + EncodeTime(23, 59, 59, 400)));
  d := 1;
  WriteLn(TryFloatToDateTime(45000.5, d), ' ', d:0:2, ' ', TryFloatToDateTime(1e10, d), ' ', d:0:2);
  WriteLn(DateTimeToFileDate(EncodeDate(2024, 2, 9) + EncodeTime(8, 5, 6, 0)), ' ', DateTimeToFileDate(EncodeDate(2024, 2, 9) + EncodeTime(8, 5, 7, 0)));
  WriteLn(FormatDateTime('yyyy-mm-dd hh:nn:ss', FileDateToDateTime(1481195683)), ' ', DateTimeToFileDate(EncodeDate(1979, 12, 31)));
  WriteLn(ForceDirectories('data\sub'), ' ', DirectoryExists('data/sub'));
  h := FileCreate('data\sub\one.txt');
  WriteLn(h > 0, ' ', FileExists('data/sub/one.txt'), ' ', FileSeek(h, 10, 0), ' ', FileSeek(h, 0, 1), ' ', FileSeek(h, -20, 1), ' ', FileSeek(h, 0, 7));
  WriteLn(FileSetDate('data/sub/one.txt', 1481195683), ' ', FileAge('data/sub/one.txt'), ' ', FileGetDate(h), ' ', FileAge('data/sub/none.txt'));
  FileClose(h);
  WriteLn(FileSeek(h, 0, 0), ' ', FileGetDate(h), ' ', FileSeek(12345, 0, 0), ' ', FileGetDate(0), ' ', FileGetDate(2));
  FileClose(0);
  FileClose(1);
  FileClose(2);
  WriteLn('still writing');
  h2 := FileCreate('data/sub/two.log');
  FileClose(h2);
  n := FindFirst('data/sub/*', faAnyFile, sr);
  while n = 0 do
  begin
    WriteLn(sr.Name, ' ', sr.Attr and faDirectory <> 0, ' ', sr.Size);
    n := FindNext(sr);
  end;
  FindClose(sr);
  WriteLn(FindNext(sr) <> 0);
  WriteLn(FindFirst('data/sub/*.txt', 0, sr), ' ', sr.Name, ' ', sr.Time);
  FindClose(sr);
  WriteLn(FindFirst('data/none/*', faAnyFile, sr) <> 0);
  WriteLn(RenameFile('data/sub/two.log', 'data\sub\three.log'), ' ', FileExists('data/sub/three.log'), ' ', DeleteFile('data/sub/three.log'), ' ', DeleteFile('data/sub/three.log'));
  WriteLn(FileOpen('data/sub/missing.txt', fmOpenRead), ' ', FileSearch('one.txt', 'nowhere;data\sub'));
  WriteLn(DiskFree(3), ' ', DiskSize(1), ' ', DiskFree(0) > 0, ' ', CheckWin32Version(6, 1), ' ', CheckWin32Version(10, 0), ' ', CheckWin32Version(10, 1), ' ', CheckWin32Version(11, 0));
  WriteLn(GetFileVersion('data/sub/one.txt'));
  WriteLn(FileExists('C:\Windows\win.ini'));
  WriteLn('not reached');
end;
