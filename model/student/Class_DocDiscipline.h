#pragma once

#include <QString>
#include <memory>

class TDatabase;
class TQuery;

// The numbering of discipline documents: one row of DOCUMENT_DISCIPLINE per
// kind of document, each with its code and its last number.
class TDocDiscipline
{
public:
    // Opens the rows on that database, on the first row.
    explicit TDocDiscipline(TDatabase *db);
    ~TDocDiscipline();

    TQuery &Query() { return *m_query; }

    // Draws the next number of the kind with that label (any case), else of
    // the fallback kind "D": its code, the last two digits of today's school
    // year, "-" and the counter, which is stored at once (a draw that another
    // workstation wins is retried, except inside a caller's transaction).
    // Empty when neither kind exists.
    QString GetNumeroDocument(const QString &libelle);

private:
    std::unique_ptr<TQuery> m_query;
};
