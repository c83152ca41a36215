// Records, static and dynamic arrays, arrays of records, copies.
type
  TPerson = record
    Name: string;
    Age: Integer;
    Tags: array of string;
  end;
  TGrid = array[1..3, 1..3] of Integer;
  TPeople = array of TPerson;

procedure Show(const p: TPerson);
begin
  WriteLn(p.Name + ' ' + IntToStr(p.Age) + ' tags ' + IntToStr(Length(p.Tags)));
end;

procedure Birthday(var p: TPerson);
begin
  p.Age := p.Age + 1;
end;

procedure Main;
var
  a, b: TPerson;
  g: TGrid;
  i, j, sum: Integer;
  people: TPeople;
  nums: array of Integer;
  fixed: array[0..4] of Integer;
begin
  a.Name := 'Ada';
  a.Age := 36;
  SetLength(a.Tags, 2);
  a.Tags[0] := 'math';
  a.Tags[1] := 'code';
  b := a;
  b.Name := 'Bob';
  Birthday(b);
  Show(a);
  Show(b);
  for i := 1 to 3 do
    for j := 1 to 3 do
      g[i, j] := i * 10 + j;
  sum := 0;
  for i := 1 to 3 do sum := sum + g[i, i];
  WriteLn('diag ' + IntToStr(sum) + ' corner ' + IntToStr(g[3][1]));
  SetLength(people, 3);
  for i := 0 to High(people) do
  begin
    people[i].Name := 'P' + IntToStr(i);
    people[i].Age := 20 + i;
  end;
  for i := Low(people) to High(people) do Show(people[i]);
  SetLength(nums, 5);
  for i := 0 to 4 do nums[i] := (i + 1) * (i + 1);
  SetLength(nums, 7);
  nums[6] := 100;
  sum := 0;
  for i := 0 to Length(nums) - 1 do sum := sum + nums[i];
  WriteLn('nums ' + IntToStr(sum) + ' len ' + IntToStr(Length(nums)));
  for i := 0 to 4 do fixed[i] := 5 - i;
  WriteLn('fixed ' + IntToStr(fixed[0]) + IntToStr(fixed[4]) + ' ' + IntToStr(High(fixed)));
  nums := Copy(nums, 1, 3);
  WriteLn('copy ' + IntToStr(Length(nums)) + ' ' + IntToStr(nums[0]) + ' ' + IntToStr(nums[2]));
  with a do
  begin
    Age := 99;
    WriteLn(Name + ' is ' + IntToStr(Age));
  end;
end;
