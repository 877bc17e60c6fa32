// The school year's deliberation figures (TEcole::GetElevesDeliberation,
// declared with the school year).

#include "core/base/Exception.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/EvalNumbers.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

namespace {

// Cards are read for this many pupils at a time, then freed.
constexpr int kBlocDeliberation = 256;

// Both passes of GetElevesDeliberation use this one test: the first to list the pupils whose cards
// will be read, the second to skip the others. The two must agree, because the read-ahead finds
// its place in that list by counting the pupils that pass.
bool CompteDeliberation(const TEleve *eleve)
{
    return !eleve->FlgSortie && !eleve->IsClasseFondamental();
}

} // namespace

int TEcole::GetElevesDeliberation(const std::function<void(int, int, const QString &)> &progression,
                                  QList<QPair<QString, TEleve *>> &resultat, int borneInf, int borneSup,
                                  int minEchecs)
{
    resultat.clear();
    // Read again every time: marks changed since the last query count.
    ResultatsDeliberation.clear();
    QList<TEleve *> eleves;
    for (int c = 0; c < NbClasses(); ++c) {
        TClasse *classe = GetClasse(c);
        for (int i = 0; i < classe->NbEleves(); ++i)
            if (TEleve *e = classe->GetEleve(i))
                eleves << e;
    }
    QList<TEleve *> comptes;
    for (TEleve *e : std::as_const(eleves))
        if (CompteDeliberation(e))
            comptes << e;
    qsizetype lus = 0; // pupils of `comptes` whose cards were read ahead
    qsizetype suivant = 0;
    for (int i = 0; i < eleves.size(); ++i) {
        TEleve *e = eleves[i];
        if (progression)
            progression(i + 1, NbElevesPresents, e->GetNomPrenom());
        if (!CompteDeliberation(e))
            continue;
        // The next block is loaded only when the previous one is used up. With 600 counted pupils,
        // loads happen at 0, 256 and 512, and the last one takes the remaining 88.
        if (suivant == lus) {
            lus = std::min(comptes.size(), suivant + kBlocDeliberation);
            PrechargeBulletins(comptes.mid(suivant, lus - suivant));
        }
        // Advanced before the card is read, so a pupil without a card still uses up a place in the
        // block.
        ++suivant;
        try {
            TBulletinEleve *carte = e->GetBulletin();
            const float pourcentage = carte->GetPourcentageAnnuel();
            const int echecs = carte->GetNbEchecs();
            ResultatsDeliberation.append({EvalNumbers::FormatGeneral(static_cast<double>(pourcentage), 3) +
                                              QLatin1Char(';') + QString::number(echecs),
                                          e});
        } catch (const ENoModeleBulletinAssigned &) {
            // Without a card the pupil has no figures to deliberate on.
        } catch (const ENoBulletinEleve &) {
        } catch (...) {
            // The catch-all leaves the loop, so the release after the try block would not be
            // reached for this pupil.
            e->ReleaseBulletins();
            throw;
        }
        e->ReleaseBulletins();
    }
    // The filter works on the stored text, so the bounds apply to the percentage as formatted, not
    // to the float behind it.
    for (const auto &[ligne, eleve] : ResultatsDeliberation) {
        const qsizetype separateur = ligne.indexOf(QLatin1Char(';'));
        double pourcentage = 0;
        if (!EvalNumbers::ReadNumber(ligne.left(separateur), &pourcentage))
            continue;
        const int echecs = ligne.mid(separateur + 1).toInt();
        // The lower bound is included and the upper one is not: with 50 and 60, a pupil at 50
        // stays and one at 60 goes. A percentage of exactly 0 is dropped whatever the bounds.
        if (pourcentage == 0 || pourcentage < borneInf || !(pourcentage < borneSup))
            continue;
        // -1 turns the failure test off; another negative value keeps nobody. With 2, pupils with
        // two or more failures are kept.
        if (minEchecs == -1 || (minEchecs >= 0 && echecs >= minEchecs))
            resultat.append({ligne, eleve});
    }
    return int(resultat.size());
}
