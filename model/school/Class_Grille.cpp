#include "model/school/Class_Grille.h"

#include "core/FieldFlags.h"
#include "platform/TDatabase.h"

namespace {
const TMemberColumn<TNewGrille, QString> kNewGrilleTextColumns[] = {
    {"CLASSE_CODE", &TNewGrille::CLASSE_CODE},
    {"GRILLE_CODE", &TNewGrille::GRILLE_CODE},
    {"DESCRIPTIF", &TNewGrille::DESCRIPTIF},
    {"LIBELLE_OFFICIEL", &TNewGrille::LIBELLE_OFFICIEL},
    {"PHASE", &TNewGrille::PHASE},
    {"SECTEUR_PROFESS", &TNewGrille::SECTEUR_PROFESS},
    {"GROUPE_PROFESS", &TNewGrille::GROUPE_PROFESS},
    {"METIER", &TNewGrille::METIER},
    {"CODE_DOMINANTE", &TNewGrille::CODE_DOMINANTE},
    {"CODE_OPTION_GRP", &TNewGrille::CODE_OPTION_GRP},
};

// The distinct class and grid codes studied in a year.
void OpenYearStudies(TQueryInternal &q, int year)
{
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral(
        "select distinct classe_code, grille_code from etudes where annee_scolaire = :sAnneeScolaire"));
    q.ParamByName(QStringLiteral("sAnneeScolaire")).SetAsInteger(year);
    q.Open();
}
} // namespace

TAllNewGrilles::TAllNewGrilles() : TDistributor(true)
{
    Load();
}

void TAllNewGrilles::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM GRILLE");
    KeyField.clear();
    CounterName = QStringLiteral("GRILLE");
}

void TAllNewGrilles::LoadItems()
{
    while (!Query->Eof()) {
        auto *g = new TNewGrille;
        Items.append(g);
        for (const auto &c : kNewGrilleTextColumns)
            g->*c.member = Query->FieldByName(QString::fromLatin1(c.name)).AsString();
        g->TYPE_OPTION_SPECIFIQUE = Query->FieldByName(QStringLiteral("TYPE_OPTION_SPECIFIQUE")).AsInteger();
        g->NIVEAU_C3D = Query->FieldByName(QStringLiteral("NIVEAU_C3D")).AsInteger();
        Query->Next();
    }
}

TNewGrille *TAllNewGrilles::FindByCode(const QString &classCode, const QString &gridCode) const
{
    for (TBaseObject *item : Items) {
        auto *g = static_cast<TNewGrille *>(item);
        if (g->CLASSE_CODE.compare(classCode, Qt::CaseInsensitive) == 0 &&
            g->GRILLE_CODE.compare(gridCode, Qt::CaseInsensitive) == 0)
            return g;
    }
    return nullptr;
}

void TAllNewGrilles::GetCodesEtudes(int year, QStringList &strings)
{
    strings.clear();
    TQueryInternal q;
    OpenYearStudies(q, year);
    for (; !q.Eof(); q.Next())
        strings << q.Fields(0).AsString() + QLatin1Char(';') + q.Fields(1).AsString();
}

void TAllNewGrilles::GetGrillesAnnee(int year, TGrilleLines &classCodes, TGrilleLines &gridCodes)
{
    classCodes.clear();
    TQueryInternal q;
    OpenYearStudies(q, year);
    for (; !q.Eof(); q.Next()) {
        const QString classCode = q.Fields(0).AsString();
        const QString gridCode = q.Fields(1).AsString();
        if (TNewGrille *g = FindByCode(classCode, gridCode)) {
            classCodes.append({classCode, g});
            gridCodes.append({gridCode, g});
        }
    }
}

void TAllNewGrilles::GetGrillesClasse(const QString &classCode, int year, TGrilleLines &strings)
{
    strings.clear();
    TQueryInternal q;
    q.SetRequestLive(false);
    // Class codes compare as the school's server always did: without regard to case.
    q.SQL().Add(QStringLiteral(
                    "select distinct grille_code from etudes where annee_scolaire = :sAnneeScolaire and ") +
                q.Database()->Dialect().CaseInsensitiveEquals(QStringLiteral("classe_code"),
                                                              QStringLiteral(":sCodeClasse")));
    q.ParamByName(QStringLiteral("sAnneeScolaire")).SetAsInteger(year);
    q.ParamByName(QStringLiteral("sCodeClasse")).SetAsString(classCode);
    q.Open();
    for (; !q.Eof(); q.Next())
        if (TNewGrille *g = FindByCode(classCode, q.Fields(0).AsString()))
            strings.append({g->GRILLE_CODE, g});
}
