#include "model/school/SchoolYearServices.h"

#include "core/Droits.h"
#include "core/TBaseClasse.h"
#include "core/base/Collation.h"
#include "model/school/EcritureEleves.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <algorithm>

bool HasNoDuplicateOpenEnrolment(const TEcole &ecole)
{
    TQueryInternal q;
    q.SQL().Add(QStringLiteral("SELECT ELEVE_ID FROM ETUDES WHERE DATE_SORTIE IS NULL "
                               "AND ANNEE_SCOLAIRE = :iAnnee GROUP BY ELEVE_ID HAVING COUNT(ELEVE_ID) > 1"));
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(ecole.AnneeScolaire);
    q.Open();
    return q.IsEmpty();
}

bool IsClassGridUsed(const QString &classeCode, const QString &grilleCode)
{
    TQueryInternal q;
    q.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM ETUDES WHERE CLASSE_CODE = :sClasseCode "
                               "AND GRILLE_CODE = :sGrilleCode"));
    q.ParamByName(QStringLiteral("sClasseCode")).SetAsString(classeCode);
    q.ParamByName(QStringLiteral("sGrilleCode")).SetAsString(grilleCode);
    q.Open();
    return q.Fields(0).AsInteger() > 0;
}

bool HasFundamentalAndSecondaryPupils(const QList<TEleve *> &eleves)
{
    bool fondamental = false;
    bool autre = false;
    for (const TEleve *e : eleves) {
        if (e->IsClasseFondamental())
            fondamental = true;
        else
            autre = true;
        if (fondamental && autre)
            return true;
    }
    return false;
}

void SortPupilsByClassAndName(QList<TEleve *> &eleves)
{
    auto key = [](const TEleve *e) {
        QString k;
        if (e->Classe)
            k = e->Classe->GetLibelle();
        k += QLatin1Char(';');
        k += e->GetNomPrenom();
        return k;
    };
    QList<std::pair<QString, TEleve *>> keyed;
    keyed.reserve(eleves.size());
    for (TEleve *e : eleves)
        keyed.append({key(e), e});
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
        return CompareTextLocale(a.first, b.first, Qt::CaseInsensitive) < 0;
    });
    for (qsizetype i = 0; i < keyed.size(); ++i)
        eleves[i] = keyed[i].second;
}

void LinkSpesGrid(TEcole &ecole, const QString &classeCode, const QString &codeSpes, const QString &phase,
                  const QString &libelle, const QString &codeIndex, const QStringList &classes)
{
    ExigeDroit({.Module = ModuleDroit::Etablissement});
    EcritureEleves::EnTransaction([&] {
        if (classes.isEmpty())
            ecole.VerifieGrille(classeCode, codeSpes, phase, libelle);
        for (const QString &classe : classes) {
            ecole.VerifieGrille(classe, codeSpes, phase, libelle);
            if (codeIndex.trimmed().isEmpty())
                continue;
            ecole.RemplaceCodeGrille(classe, codeIndex, codeSpes);
            ecole.CopieInfosGrille(classe, codeIndex, codeSpes);
        }
        return true;
    });
}
