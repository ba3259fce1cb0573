// The program's one threat database: filled by the load thread, read by the
// scan and the results page; nothing reads it while a load runs.
#ifndef QX_DB_DATABASE_INSTANCE_H_
#define QX_DB_DATABASE_INSTANCE_H_

class CThreatDatabase;

// Built on first use (its path variable table filled then), destroyed at exit.
CThreatDatabase& TheThreatDatabase();

#endif  // QX_DB_DATABASE_INSTANCE_H_
