// exit: 1
// An include file that is not there is an error at its directive, not silence; the
// run-time library's exception classes are no types to declare variables of (they are
// caught, tested and raised all the same, see exceptions.pas); an unknown name among the
// arguments of an overloaded routine is reported as such.
{$I not_there.inc}
{$I+}

procedure Main;
var E: EConvertError;
begin
  WriteLn('never', IntToHex(Missing, 4));
end;
