// Abort raises EAbort, which handlers see like any exception; when none takes it, the
// run ends without a message and without failing.
procedure Step(N: Integer);
begin
  WriteLn('step ' + IntToStr(N));
  if N = 3 then Abort;
end;

procedure Main;
var i: Integer;
begin
  try
    Abort;
  except
    on E: EAbort do WriteLn('caught ' + E.ClassName);
  end;
  try
    try
      Step(1);
    finally
      WriteLn('finally runs');
    end;
  except
    WriteLn('not reached');
  end;
  for i := 2 to 5 do
    Step(i);
  WriteLn('not reached either');
end;
