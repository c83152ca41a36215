/* A commit that never ends by itself, for the tests of a server lost during a commit:
   a session that set SLOW_COMMIT to '1' counts G_COMMITTING up once its commit has
   reached the server, then loops until the server is killed. Other sessions commit as
   usual. */

CREATE GENERATOR G_COMMITTING;

SET TERM ^ ;
CREATE TRIGGER SLOW_COMMIT ON TRANSACTION COMMIT
AS
DECLARE I BIGINT = 0;
BEGIN
  IF (RDB$GET_CONTEXT('USER_SESSION', 'SLOW_COMMIT') = '1') THEN
  BEGIN
    I = GEN_ID(G_COMMITTING, 1);
    WHILE (I >= 0) DO
      I = I + 1;
  END
END^
SET TERM ; ^

COMMIT;
