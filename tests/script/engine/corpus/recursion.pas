// Recursion, mutual recursion through a forward declaration, nested routines.
function Fib(n: Integer): Integer;
begin
  if n < 2 then Result := n
  else Result := Fib(n - 1) + Fib(n - 2);
end;

function Ack(m, n: Integer): Integer;
begin
  if m = 0 then Result := n + 1
  else if n = 0 then Result := Ack(m - 1, 1)
  else Result := Ack(m - 1, Ack(m, n - 1));
end;

function IsOdd(n: Integer): Boolean; forward;

function IsEven(n: Integer): Boolean;
begin
  if n = 0 then Result := True else Result := IsOdd(n - 1);
end;

function IsOdd(n: Integer): Boolean;
begin
  if n = 0 then Result := False else Result := IsEven(n - 1);
end;

function Outer(x: Integer): Integer;
var total: Integer;

  procedure Add(v: Integer);
  begin
    total := total + v * x;
  end;

  function Twice(v: Integer): Integer;
    function Inner(w: Integer): Integer;
    begin
      Result := w + x;
    end;
  begin
    Result := Inner(v) * 2;
  end;

begin
  total := 0;
  Add(1);
  Add(2);
  Result := total + Twice(10);
end;

function Fact(n: Int64): Int64;
begin
  if n <= 1 then Fact := 1 else Fact := n * Fact(n - 1);
end;

procedure Main;
begin
  WriteLn(IntToStr(Fib(25)));
  WriteLn(IntToStr(Ack(2, 3)));
  if IsEven(10) then WriteLn('10 even');
  if IsOdd(7) then WriteLn('7 odd');
  WriteLn(IntToStr(Outer(3)));
  WriteLn(IntToStr(Fact(20)));
end;
