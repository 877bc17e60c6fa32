#pragma once

// The small school of the upload tests with the meal, fee and childcare
// tables, rows written by bound statements, and the files of one writer
// read back as bytes.

#include "platformsync/tests/EnvoisFixture.h"

#include "absences/AbsencesSchema.h"
#include "childcare/ChildcareSchema.h"
#include "documents/DocumentsSchema.h"
#include "meals/MealsSchema.h"
#include "model/student/Class_Eleve.h"
#include "platformsync/FichierPlateforme.h"

#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <initializer_list>
#include <utility>

namespace soldestest {

struct EnregistreRepasDabord
{
    EnregistreRepasDabord()
    {
        RegisterDocumentsSchema();
        RegisterAbsencesSchema();
        RegisterChildcareSchema();
        RegisterMealsSchema();
    }
};

// A bound value of a row.
struct Val
{
    enum Sorte { Entier, Texte, Argent, Moment } sorte;
    qint64 entier = 0;
    QString texte;
    Currency argent;
    TDateTime moment;
    Val(int v) : sorte(Entier), entier(v) {}
    Val(const char *v) : sorte(Texte), texte(QString::fromUtf8(v)) {}
    Val(Currency v) : sorte(Argent), argent(v) {}
    Val(TDateTime v) : sorte(Moment), moment(v) {}
};

inline void Insere(const char *table, std::initializer_list<std::pair<const char *, Val>> colonnes)
{
    QStringList noms;
    QStringList params;
    for (const auto &c : colonnes) {
        noms << QString::fromLatin1(c.first);
        params << QStringLiteral(":") + QString::fromLatin1(c.first);
    }
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(QString::fromLatin1(table), noms.join(QStringLiteral(", ")),
                         params.join(QStringLiteral(", "))));
    for (const auto &c : colonnes) {
        TParam &p = q.ParamByName(QString::fromLatin1(c.first));
        switch (c.second.sorte) {
        case Val::Entier:
            p.SetAsInteger(c.second.entier);
            break;
        case Val::Texte:
            p.SetAsString(c.second.texte);
            break;
        case Val::Argent:
            p.SetAsCurrency(c.second.argent);
            break;
        case Val::Moment:
            p.SetAsDateTime(c.second.moment);
            break;
        }
    }
    q.ExecSQL();
}

inline Currency Eur(const char *texte)
{
    return Currency::FromString(QLatin1String(texte));
}

inline TDateTime Jour(int a, int m, int j, int h = 0, int mi = 0, int s = 0)
{
    return TDateTime::EncodeDateTime(a, m, j, h, mi, s);
}

// The file a writer makes, as bytes.
inline QByteArray Ecrit(const char *table, const std::function<void(TFichierPlateforme &)> &ecriture)
{
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("f.xml"));
    {
        TFichierPlateforme f(chemin, QString::fromLatin1(table));
        ecriture(f);
        f.Termine();
    }
    QFile lu(chemin);
    lu.open(QIODevice::ReadOnly);
    return lu.readAll();
}

// The elements of a record as one text: "<a>1</a><b>x</b>".
inline QByteArray Compact(const QByteArray &enregistrement)
{
    QByteArray s = enregistrement;
    s.replace("\r\n", "");
    s.replace("<data>", "");
    s.replace("</data>", "");
    return s;
}

inline QByteArray E(const char *element, const QByteArray &valeur)
{
    return QByteArray("<") + element + ">" + valeur + "</" + element + ">";
}
inline QByteArray E(const char *element, int valeur)
{
    return E(element, QByteArray::number(valeur));
}

class SoldesFixture : public envoistest::EnvoisFixture, private EnregistreRepasDabord
{
protected:
    // A present pupil of a nursery or primary class (fondamental true) or of
    // a secondary one, not the boarder; the n-th such.
    int Present(bool fondamental, int n = 0) const
    {
        for (int id : m_ecoleFixture.studentIds) {
            const TEleve *e = m_ecole->GetEleveById(id);
            if (!e || e->FlgSortie || id == m_ecoleFixture.boarderId ||
                e->IsClasseFondamentale() != fondamental)
                continue;
            if (n-- == 0)
                return id;
        }
        return 0;
    }
};

} // namespace soldestest
