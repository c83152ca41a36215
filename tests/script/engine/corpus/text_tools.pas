// A tokenizer, an insertion sort of words, a table of procedure variables compared by
// routine, dynamic matrices set up in one SetLength, whole copies of dynamic arrays,
// hexadecimal of negative values and class names from class references.
type
  TOp = function(a, b: Integer): Integer;
  TWords = array of string;
  TMatrix = array of array of Double;

function AddOp(a, b: Integer): Integer; begin Result := a + b; end;
function MulOp(a, b: Integer): Integer; begin Result := a * b; end;
function SubOp(a, b: Integer): Integer; begin Result := a - b; end;

function Tokens(const s: string): TWords;
var i, n: Integer; cur: string;
begin
  SetLength(Result, 0);
  cur := '';
  for i := Low(s) to High(s) do
    if (s[i] = ' ') or (s[i] = ',') then
    begin
      if cur <> '' then
      begin
        n := Length(Result);
        SetLength(Result, n + 1);
        Result[n] := cur;
        cur := '';
      end;
    end
    else
      cur := cur + UpCase(s[i]);
  if cur <> '' then
  begin
    n := Length(Result);
    SetLength(Result, n + 1);
    Result[n] := cur;
  end;
end;

procedure SortWords(var w: TWords);
var i, j: Integer; t: string;
begin
  for i := 1 to High(w) do
  begin
    t := w[i];
    j := i - 1;
    while (j >= 0) and (w[j] > t) do
    begin
      w[j + 1] := w[j];
      Dec(j);
    end;
    w[j + 1] := t;
  end;
end;

procedure Main;
var
  w, copyOfW: TWords;
  i, j: Integer;
  ops: array[0..2] of TOp;
  pick, other: TOp;
  m: TMatrix;
  sum: Double;
  c: TClass;
  joined: string;
begin
  w := Tokens('pear, apple banana,cherry  fig');
  copyOfW := Copy(w);
  SortWords(w);
  joined := '';
  for i := 0 to High(w) do
    joined := joined + w[i] + '|';
  WriteLn(Length(w), ' words: ', joined);
  WriteLn('first unsorted ', copyOfW[0], ', first sorted ', w[0]);
  WriteLn(Concat('<', w[0], '-', w[High(w)], '>'), ' ', Concat('a', 'b', 'c', 'd'));

  ops[0] := AddOp; ops[1] := MulOp; ops[2] := SubOp;
  pick := MulOp;
  other := MulOp;
  for i := 0 to 2 do
    WriteLn(i, ' ', ops[i](6, 7):4, ' ', @ops[i] = @pick, ' ', @ops[i] = @MulOp);
  WriteLn('same routine: ', @pick = @other, ', different: ', @pick = @ops[0]);
  other := AddOp;
  WriteLn('after change: ', @pick = @other, ' ', @other <> @pick);

  SetLength(m, 3, 4);
  for i := 0 to High(m) do
    for j := 0 to High(m[i]) do
      m[i][j] := i * 10 + j / 4;
  sum := 0;
  for i := 0 to High(m) do
    for j := 0 to High(m[i]) do
      sum := sum + m[i][j];
  WriteLn('matrix ', Length(m), 'x', Length(m[0]), ' sum ', sum:0:2, ' corner ', m[2][3]:6:2);

  WriteLn(IntToHex(-1, 8), ' ', IntToHex(-256, 4), ' ', IntToHex(Int64(-2), 1), ' ', IntToHex(48879, 6));
  WriteLn(UpCase('q'), UpCase('Q'), UpCase('5'));
  c := TObject;
  WriteLn(c.ClassName, ' ', TObject.ClassName);
  c := Exception;
  WriteLn(c.ClassName);
end;
