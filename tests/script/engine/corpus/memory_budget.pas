// pasrun bounds the strings and dynamic arrays of a script (1024 MB unless --max-memory
// says otherwise): a 4 GB SetLength is refused at once, not allocated.
procedure Main;
var a: array of Int64; s: string; i: Integer;
begin
  try
    SetLength(a, 536870912);
    WriteLn('allocated ', Length(a));
  except
    on E: EOutOfMemory do WriteLn(E.ClassName, ': ', E.Message);
  end;
  SetLength(a, 1000);
  for i := 0 to High(a) do a[i] := i;
  WriteLn('then ', Length(a), ' ', a[999]);
  try
    SetLength(s, 2000000000);
    WriteLn('allocated ', Length(s));
  except
    on E: EOutOfMemory do WriteLn('string: ', E.Message);
  end;
end;
