// A procedure variable is called only with a routine of the shape its type promises:
// a cast or raw bytes that put another routine in it give a script error, not a
// routine reading arguments laid out for a different one.
type
  TIntProc = procedure(X: Integer);
  TStrProc = procedure(S: string);

procedure TakesInt(X: Integer);
begin
  WriteLn('int ' + IntToStr(X));
end;

procedure TakesString(S: string);
begin
  WriteLn('string ' + S);
end;

procedure Attempt(N: Integer);
var f: TIntProc; g: TStrProc; raw: PInt64;
begin
  try
    g := TakesString;
    f := TakesInt;
    case N of
      0: f(1);
      1: begin f := TIntProc(g); f(2); end;
      2: begin raw := @@f; raw^ := 2; f(3); end;
      3: begin raw := @@f; raw^ := 1000; f(4); end;
    end;
  except
    on E: Exception do WriteLn(IntToStr(N) + ' ' + E.ClassName + ': ' + E.Message);
  end;
end;

procedure Main;
var i: Integer;
begin
  for i := 0 to 3 do
    Attempt(i);
end;
