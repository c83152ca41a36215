// A small ledger: entries in a dynamic array of records, totals per account, a report
// printed with widths and precisions, a text built piece by piece.
type
  TKind = (kIncome, kExpense, kTransfer);
  TEntry = record
    Account: string;
    Kind: TKind;
    Amount: Double;
    Note: string;
  end;
  TLedger = record
    Name: string;
    Entries: array of TEntry;
    Log: string;
  end;

procedure Add(var L: TLedger; const Account: string; Kind: TKind; Amount: Double; const Note: string);
var n: Integer;
begin
  n := Length(L.Entries);
  SetLength(L.Entries, n + 1);
  L.Entries[n].Account := Account;
  L.Entries[n].Kind := Kind;
  L.Entries[n].Amount := Amount;
  L.Entries[n].Note := Note;
  L.Log := L.Log + Account + ':' + Note + ';';
end;

function Balance(const L: TLedger; const Account: string): Double;
var i: Integer;
begin
  Result := 0;
  for i := 0 to High(L.Entries) do
    if L.Entries[i].Account = Account then
      if L.Entries[i].Kind = kExpense then
        Result := Result - L.Entries[i].Amount
      else
        Result := Result + L.Entries[i].Amount;
end;

procedure Main;
var L: TLedger; i, count: Integer; total: Double; c: Currency; line: string;
begin
  L.Name := 'Shop';
  Add(L, 'cash', kIncome, 1250.5, 'sales');
  Add(L, 'cash', kExpense, 310.25, 'rent');
  Add(L, 'bank', kTransfer, 500, 'deposit');
  Add(L, 'bank', kExpense, 89.99, 'fees');
  Add(L, 'cash', kIncome, 0.125, 'rounding');
  WriteLn('Ledger ', L.Name, ' with ', Length(L.Entries), ' entries');
  for i := 0 to High(L.Entries) do
    with L.Entries[i] do
      WriteLn(i + 1:3, ' ', Account:6, ' ', Kind, ' ', Amount:10:2, ' ', Note);
  total := 0;
  for i := 0 to High(L.Entries) do
    total := total + L.Entries[i].Amount;
  WriteLn('total':10, total:12:3);
  WriteLn('cash balance ', Balance(L, 'cash'):0:2, ', bank balance ', Balance(L, 'bank'):0:2);
  c := 1234.5678;
  WriteLn('as currency ', c:0:2, ' ', c:12:4);
  count := 0;
  line := '';
  for i := 0 to High(L.Entries) do
    if L.Entries[i].Amount > 100 then
    begin
      Inc(count);
      line := line + '[' + L.Entries[i].Note + ']' + ' ';
    end;
  WriteLn(count, ' large: ', line);
  WriteLn(L.Log);
  WriteLn(Length(L.Log), ' ', L.Log[Length(L.Log)], ' ', High(L.Log) = Length(L.Log));
  WriteLn(total > 1000, ' ', total < 0);
end;
