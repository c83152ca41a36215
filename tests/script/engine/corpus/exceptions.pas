// Exceptions: raise, typed handlers, finally, re-raise, exit through finally.
procedure Risky(n: Integer);
begin
  if n = 1 then raise Exception.Create('one');
  if n = 2 then raise EConvertError.Create('two');
  WriteLn('risky ok ' + IntToStr(n));
end;

function Guarded(n: Integer): string;
begin
  Result := 'start';
  try
    if n = 0 then
    begin
      Result := 'early';
      Exit;
    end;
    Result := 'normal';
  finally
    WriteLn('finally of ' + IntToStr(n));
  end;
end;

procedure Main;
var i, z: Integer;
begin
  for i := 0 to 2 do
  begin
    try
      Risky(i);
    except
      on E: EConvertError do WriteLn('convert: ' + E.Message);
      on E: Exception do WriteLn('general: ' + E.Message);
    end;
  end;
  try
    try
      Risky(1);
    finally
      WriteLn('inner finally');
    end;
  except
    on E: Exception do WriteLn('outer caught ' + E.Message);
  end;
  try
    try
      Risky(2);
    except
      WriteLn('handler re-raises');
      raise;
    end;
  except
    on E: EConvertError do WriteLn('re-raised ' + E.Message + ' ' + E.ClassName);
  end;
  WriteLn(Guarded(0));
  WriteLn(Guarded(1));
  z := 0;
  try
    i := 10 div z;
    WriteLn('not here ' + IntToStr(i));
  except
    on E: EDivByZero do WriteLn('div by zero caught ' + E.ClassName);
  end;
  try
    raise Exception.CreateFmt('code %d', [42]);
  except
    on E: Exception do WriteLn(E.Message);
  end;
  for i := 1 to 3 do
  begin
    try
      if i = 2 then Continue;
      WriteLn('loop ' + IntToStr(i));
    finally
      WriteLn('loop finally ' + IntToStr(i));
    end;
  end;
  WriteLn('done');
end;
