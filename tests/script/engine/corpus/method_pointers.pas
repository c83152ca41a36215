// Method pointers: the script's own routines serve as "of object" handlers (the host
// calls them with itself as the object), stored, compared with nil and called.
type
  TValueEvent = function(Sender: TObject; Value: Integer): Integer of object;

var
  OnClick: TNotifyEvent;
  Clicks: Integer;

procedure Clicked(Sender: TObject);
begin
  Inc(Clicks);
  if Sender = nil then WriteLn('clicked without a sender') else WriteLn('clicked by ' + Sender.ClassName);
end;

function Doubler(Sender: TObject; Value: Integer): Integer;
begin
  Result := Value * 2;
end;

function Run(Handler: TValueEvent; V: Integer): Integer;
begin
  if Assigned(Handler) then Result := Handler(nil, V) else Result := -1;
end;

procedure Main;
var h: TValueEvent; e: Exception;
begin
  if not Assigned(OnClick) then WriteLn('no handler yet');
  OnClick := Clicked;
  OnClick(nil);
  e := Exception.Create('sender');
  try
    OnClick(e);
  finally
    e.Free;
  end;
  WriteLn('clicks ' + IntToStr(Clicks));
  h := Doubler;
  WriteLn(IntToStr(Run(h, 21)) + ' ' + IntToStr(Run(nil, 1)));
  h := nil;
  if h = nil then WriteLn('cleared');
end;
