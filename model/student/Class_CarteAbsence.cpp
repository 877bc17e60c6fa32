/*
 * Reads the CARTE_ABSENCE table and sorts each row by its trimmed code into one of three texts;
 * rows with another code are skipped, and of two rows with the same code the last one read wins.
 */
#include "model/student/Class_CarteAbsence.h"

#include "core/TBaseClasse.h"

TCarteAbsence::TCarteAbsence()
{
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT CODE_DOC, CONTENU FROM CARTE_ABSENCE"));
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        const QString code = q.Fields(0).AsString().trimmed();
        QString *texte = code == QLatin1String("CRTABS_CPL")   ? &Complement
                         : code == QLatin1String("CRTABS_BAS") ? &BasDePage
                         : code == QLatin1String("EMLABS_CPL") ? &ComplementMail
                                                               : nullptr;
        if (texte)
            *texte = q.Fields(1).AsString();
    }
}
