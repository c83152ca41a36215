// Routines of shared libraries: loaded with dlopen, called through libffi.
function CAbs(x: Integer): Integer; external 'abs@libc.so.6';
function CStrLen(s: PChar): Cardinal; external 'strlen@libc.so.6';
function CFloor(x: Double): Double; external 'floor@libm.so.6';

procedure Main;
begin
  WriteLn(IntToStr(CAbs(-7)) + ' ' + IntToStr(CStrLen('abcdef')) + ' ' + Format('%.1f', [CFloor(2.7)]));
  if UnloadDll('libc.so.6') then WriteLn('unloaded');
  if not UnloadDll('libnothing.so') then WriteLn('not loaded');
end;
