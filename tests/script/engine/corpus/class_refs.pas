// Class references, is and as, constructor calls through a class reference.
type
  TExceptionClass = class of Exception;

function Make(C: TExceptionClass; const Msg: string): Exception;
begin
  Result := C.Create(Msg);
end;

procedure Check(E: Exception);
begin
  if E is EConvertError then
    WriteLn('convert: ' + E.Message)
  else if E is EIntError then
    WriteLn('integer error ' + E.ClassName)
  else
    WriteLn('plain ' + E.ClassName + ': ' + (E as Exception).Message);
end;

procedure Main;
var c: TExceptionClass; e: Exception; o: TObject;
begin
  c := EConvertError;
  e := Make(c, 'bad text');
  Check(e);
  e.Free;
  e := Make(EDivByZero, 'zero');
  Check(e);
  WriteLn(BoolToStr(e is Exception, True) + ' ' + BoolToStr(e.ClassNameIs('edivbyzero'), True));
  e.Free;
  e := Make(Exception, 'general');
  Check(e);
  o := e;
  WriteLn(Exception(o).Message + ' ' + BoolToStr(o is EConvertError, True));
  e.Free;
  c := ERangeError;
  try
    raise c.Create('raised through a class reference');
  except
    on X: ERangeError do WriteLn(X.ClassName + ' ' + X.Message);
  end;
  o := nil;
  WriteLn(BoolToStr(o is TObject, True));
end;
