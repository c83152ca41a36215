// File names on this system: "/" separates.
procedure Main;
const P = '/srv/data/report.final.txt';
begin
  WriteLn(PathDelim, ' ', fmShareDenyNone, ' ', SecsPerDay, ' ', DateDelta, ' ', UnixDateDelta);
  WriteLn(ExtractFileName(P), '|', ExtractFilePath(P), '|', ExtractFileDir(P), '|', ExtractFileExt(P), '|', ExtractFileDrive(P), '|');
  WriteLn(ChangeFileExt(P, '.pdf'), '|', ChangeFileExt('/a.b/c', '.x'), '|', ExtractFileExt('/a.b/c'), '|', ExtractFileName('/dir/'));
  WriteLn(IncludeTrailingPathDelimiter('/a/b'), '|', IncludeTrailingPathDelimiter('/a/b/'), '|', ExcludeTrailingPathDelimiter('/a/b/'), '|', ExcludeTrailingBackslash('/a'));
  WriteLn(IsPathDelimiter('/a/b', 3), ' ', IsPathDelimiter('/a/b', 2), ' ', IsPathDelimiter('/a/b', 9));
  WriteLn(ExtractRelativePath('/srv/data/', '/srv/logs/x.log'), '|', ExtractRelativePath('/srv/data/a.txt', '/srv/data/sub/b.txt'));
  WriteLn(ExpandFileName('/a/./b/../c.txt'), '|', SameFileName('/a/B', '/a/B'), ' ', SameFileName('/a/B', '/a/b'));
end;
