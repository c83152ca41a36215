// import: sysutils
// A Currency beside a Double or an Extended is computed in Extended: installment plans,
// KDV totals and rates give the kuruş Free Pascal gives (in Double some of them were one
// off). Rates are variables: a literal beside a Currency is taken as written (see
// currency_limits, where Free Pascal rounds it to a currency first).
type
  TRow = record i, j: Integer; end;

procedure Main;
const
  Rows: array[0..11] of TRow = ((i: 1; j: 6), (i: 5; j: 6), (i: 10; j: 2), (i: 18; j: 2),
    (i: 22; j: 10), (i: 27; j: 6), (i: 30; j: 10), (i: 31; j: 6), (i: 34; j: 2), (i: 37; j: 6),
    (i: 3; j: 3), (i: 40; j: 12));
var
  C, P, Total: Currency; X, R: Extended; D: Double; i, n, k: Integer;
begin
  C := 1000; X := 99.9/1200*1.3;
  WriteLn('installment ', Round(C*X*(1+X)/X*100));
  for k := 0 to High(Rows) do begin
    i := Rows[k].i;
    C := 250 * Rows[k].j + i * 12.5;
    X := (60 + i * 3.3) / 1200 * (1 + Rows[k].j / 10);
    WriteLn(i, ' ', Rows[k].j, ' ', Round(C*X*(1+X)/X*100), ' ', Round(C * X * 100));
  end;
  for i := 1 to 24 do begin
    P := 1000 + i * 137.45;
    R := (1.5 + i * 0.37) / 1200;
    D := R;
    n := 3 + i mod 34;
    Total := P * R / (1 - Power(1 + R, -n));
    WriteLn('plan ', i, ' ', n, ' ', Round(P * R / (1 - Power(1 + R, -n)) * 100), ' ',
      Round(P * D / (1 - Power(1 + D, -n)) * 100), ' ', CurrToStr(Total));
  end;
  D := 0.18;
  P := 1234.56;
  WriteLn('kdv ', CurrToStr(P * D), ' ', CurrToStr(P + P * D), ' ', P * D > 222.22, ' ', P * D < 222.23);
end;
