#pragma once

#include "core/base/TDateTime.h"

#include <QString>
#include <memory>

class TQuery;

// The log of the grades received from the online platform that could not be
// applied (BULLETIN_ELEVE_MATIERE_REJET). Each row takes the database
// server's time of its insert.
class TLogMatiereEleve
{
public:
    TLogMatiereEleve();
    ~TLogMatiereEleve();
    TLogMatiereEleve(const TLogMatiereEleve &) = delete;
    TLogMatiereEleve &operator=(const TLogMatiereEleve &) = delete;

    // A date of encoding of 0 is stored NULL. Errors reach the caller.
    void Log(int eleveId, int periodeNum, int matiereId, TDateTime dateEncodage, const QString &cote,
             const QString &coteComportement, const QString &remarques,
             const QString &observationsConseilClasse);

private:
    std::unique_ptr<TQuery> m_query;
};
