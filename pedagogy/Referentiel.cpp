/*
 * Prepares and edits a school's competence catalogue and the competence lists of the class
 * subjects, and imports the first-degree base from an SQL batch. The free functions choose texts,
 * colours and the batch; the class adds to its base the steps that work on class nodes. Classes
 * builds these nodes and binds their subject lists to the current catalogue, and Supprime,
 * RecopiePrecedente, Enregistre and Recharge take them as a parameter. The import writes straight
 * to the database, so Recharge must drop the loaded catalogue before Classes can show the new
 * rows.
 */
#include "pedagogy/Referentiel.h"

#include "core/Class_DataRepository.h"
#include "core/CoreSchema.h"
#include "core/Droits.h"
#include "core/SaveTransaction.h"
#include "core/base/Collation.h"
#include "model/evaluation/Class_Competences.h"
#include "model/evaluation/MatieresClasseCompetences.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

#include <algorithm>

namespace {

// The rows of the base's first batch, the only content the second one
// completes.
constexpr int kLignesPremierLot = 81;

} // namespace

bool SourceSansNumeros(const QString &srcInfEleve)
{
    // The comparison is exact: another case or a trailing blank makes it a source with numbers.
    return srcInfEleve == QLatin1String("ProEco");
}

QString TexteChoixCompetence(const TCompetence *competence, bool sansNumeros)
{
    if (!competence)
        return {};
    // Trimming serves the test alone; the number is shown as stored. Numero "12" with the label
    // "Lire" gives "12 Lire", while a Numero made of blanks gives "Lire".
    if (sansNumeros || competence->Numero.trimmed().isEmpty())
        return competence->Libelle;
    return competence->Numero + QLatin1Char(' ') + competence->Libelle;
}

QString LibelleSurUneLigneCompetence(const QString &libelle)
{
    QString l = libelle;
    // The pair goes first so that a Windows line break gives one blank; replacing the single
    // characters first would leave two.
    l.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    l.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    l.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return l;
}

QColor CouleurReferentiel(const TCompetence *competence)
{
    if (!competence || !competence->Titre)
        return {};
    return competence->ParentId != 0 ? QColor(0xF9, 0xF9, 0xF9) : QColor(0xD9, 0xD9, 0xD9);
}

QColor CouleurListeMatiere(const TCompetence *competence)
{
    return CouleurRubriqueListe(competence);
}

QString LotSoclesCompetences()
{
    return LitLotCompetences(QStringLiteral("Deploiement/LotSoclesCompetences"),
                             QStringLiteral(":/pedagogy/lots/SoclesCompetences.sql"));
}

QString QuestionImportSocles()
{
    // Reads the same setting as LotSoclesCompetences, so that the question matches the batch that
    // will run. Both must keep the same key.
    return LotCompetencesFictif(QStringLiteral("Deploiement/LotSoclesCompetences")) ? kQuestionImportSocles
                                                                                    : kQuestionImportSoclesOfficiels;
}

TResultatImportSocles ImporteSoclesCompetences(TDatabase *db, const QString &lot)
{
    TResultatImportSocles r;
    if (lot.trimmed().isEmpty()) {
        r.Message = QStringLiteral(
            "Le lot des socles de compétences est introuvable ou vide : rien n'a été importé.");
        return r;
    }
    // Stands before the try, so an exception raised here reaches the caller instead of becoming a
    // Message.
    ExigeDroit(TDroitEcriture{.Module = ModuleDroit::Bulletins});
    // Used for two outcomes: the refusal before the batch runs, and a run without failure that
    // added no row.
    const QString dejaRempli =
        QStringLiteral("Le référentiel contient déjà des compétences : l'importation n'a rien ajouté.");
    try {
        const int avant = CompteLignesTable(*db, QStringLiteral("COMPETENCES"));
        // The batches' own guards say the same; a school's file without
        // them must not add a second base to a referential in use.
        if (avant != 0 && avant != kLignesPremierLot) {
            r.Message = dejaRempli;
            return r;
        }
        TDataRepository depot(db);
        depot.SetScript(lot);
        const int echecs = depot.Execute();
        // Counted from the table and not from the script, so batches held back by their guards add
        // nothing. With 81 rows before and 880 after, the result is 799.
        r.Ajoutees = CompteLignesTable(*db, QStringLiteral("COMPETENCES")) - avant;
        // Done even when a later batch failed: rows of the earlier ones are already committed, and
        // a counter left below their identifiers would hand out one already taken.
        if (r.Ajoutees > 0) {
            db->StartTransaction();
            try {
                RemonteCompteurTable(*db, QStringLiteral("COMPETENCES"), QStringLiteral("COMPETENCES"),
                                     QStringLiteral("COMPETENCE_ID"));
                db->Commit();
            } catch (...) {
                // Undoes the counter change alone; the imported rows stay and Ajoutees keeps their
                // number. The rethrow lets the outer handler turn an Exception into the Message.
                db->Rollback();
                throw;
            }
        }
        if (echecs > 0) {
            const TRepositoryFailure &f = depot.Failures().first();
            // The last two texts go through one arg call, which fills both places in a single
            // pass; a "%3" inside the database's message is then not taken for a place to fill.
            r.Message =
                QStringLiteral("L'importation des socles de compétences a échoué (lot commençant à la "
                               "ligne %1) : %2\n%3")
                    .arg(f.line)
                    .arg(f.message, r.Ajoutees > 0
                                        ? QStringLiteral("Seules les compétences des lots précédents ont été "
                                                         "importées.")
                                        : QStringLiteral("Aucune compétence n'a été importée."));
        } else if (r.Ajoutees == 0) {
            r.Message = dejaRempli;
        }
    } catch (const Exception &e) {
        r.Message = QStringLiteral("L'importation des socles de compétences a échoué : %1").arg(e.Message());
    }
    return r;
}

TReferentielCompetences::TReferentielCompetences(TEcole *ecole) : TAssistantCompetences(ecole) {}

QList<TClasseReferentiel> TReferentielCompetences::Classes() const
{
    QList<TClasseReferentiel> classes;
    TCompetences *catalogue = Competences();
    for (int i = 0; i < Ecole->NbClasses(); ++i) {
        TClasse *classe = Ecole->GetClasse(i);
        if (classe->NbElevesPresents == 0 || classe->GrilleCode.trimmed().isEmpty())
            continue;
        TClasseReferentiel c{classe->Libelle1, classe->ClasseCode, classe->GrilleCode, nullptr, {}};
        // A class whose grid is not found still gets its node, with a null Grille and no subjects;
        // the other methods must test Grille before using it.
        c.Grille =
            Ecole->Grilles ? Ecole->Grilles->GetGrille(classe->ClasseCode, classe->GrilleCode) : nullptr;
        if (TMatieresClasse *cours = c.Grille ? c.Grille->GetMatieresClasse() : nullptr) {
            // Happens on first use and after Recharge, which leaves a null catalogue here. The old
            // lists are released before the pointer changes, and MatieresACompetences runs only
            // once the new catalogue is in place.
            if (cours->Competences != catalogue) {
                // Lists read over no catalogue hold no competence objects.
                cours->ReleaseCompetences();
                cours->Competences = catalogue;
            }
            c.Matieres = MatieresACompetences(cours);
        }
        classes << c;
    }
    return classes;
}

QString TReferentielCompetences::Supprime(TCompetence *competence, const QList<TClasseReferentiel> &classes)
{
    // Null gives the same empty answer as a deletion, but leaves Modifie untouched.
    if (!competence)
        return {};
    Modifie = true;
    // The catalogue asks the grid subjects, then the pupils' cards.
    if (Competences()->IsUtilisee(competence))
        return kRefusReferentielUtilisee;
    // A list loaded in this session may hold it without a stored row.
    if (AttacheeEnSession(MatieresDesNoeuds(classes), competence))
        return kRefusReferentielUtilisee;
    // Reached only after both checks, since the subject lists hold plain pointers to the
    // competences.
    Retire(competence);
    return {};
}

QList<TCompetence *> TReferentielCompetences::ParFamille(const QString &famille) const
{
    QList<TCompetence *> liste;
    for (int i = 0; i < Competences()->Count(); ++i) {
        TCompetence *c = Competences()->GetItem(i);
        // A removed competence can stay in the collection, marked as deleted, so it has to be
        // filtered out here.
        if (c->State == osDeleted)
            continue;
        if (famille.isEmpty() || c->Famille == famille)
            liste << c;
    }
    return liste;
}

void TReferentielCompetences::Recharge(const QList<TClasseReferentiel> &classes)
{
    // The subject lists point into the referential that goes.
    for (const TClasseReferentiel &c : classes)
        if (TMatieresClasse *cours = c.Grille ? c.Grille->GetMatieresClasse() : nullptr) {
            // The order matters: the lists let go of their competences first, then the year
            // releases the objects they pointed to. The null catalogue makes the next call of
            // Classes bind these subjects again.
            cours->ReleaseCompetences();
            cours->Competences = nullptr;
        }
    Ecole->ReleaseCompetences();
    m_parentsNouveaux.clear();
}

TChoixCompetences TReferentielCompetences::Choix(const QList<TCompetence *> &ordre,
                                                 const QString &familleFiltre, bool sansNumeros) const
{
    TChoixCompetences choix;
    for (TCompetence *c : ordre)
        if (familleFiltre.isEmpty() || c->Famille == familleFiltre)
            choix.append({TexteChoixCompetence(c, sansNumeros), c});
    // Labels alone keep the order received. In the other case the sort is stable, so choices with
    // equal texts, case ignored, also stay in that order.
    if (!sansNumeros)
        std::stable_sort(choix.begin(), choix.end(), [](const auto &a, const auto &b) {
            return CompareTextLocale(a.first, b.first, Qt::CaseInsensitive) < 0;
        });
    return choix;
}

QString TReferentielCompetences::AjouteFamille(TMatiereClasse *matiere, const QString &famille,
                                               const QList<TCompetence *> &ordre)
{
    // The match is exact and an empty family selects only competences without family, whereas
    // ParFamille takes an empty one as no filter.
    QList<TCompetence *> competences;
    for (TCompetence *c : ordre)
        if (c->Famille == famille)
            competences << c;
    return AjouteCompetences(matiere, famille, competences);
}

bool TReferentielCompetences::RecopiePrecedente(const QList<TClasseReferentiel> &classes,
                                                TMatiereClasse *matiere)
{
    // The node order of `classes` decides which class is the preceding one, so the list must come
    // in the order Classes gave it.
    return RecopieDe(MatieresNoeudPrecedent(classes, matiere), matiere);
}

void TReferentielCompetences::Enregistre(const QList<TClasseReferentiel> &classes)
{
    EnregistreTout(MatieresDesNoeuds(classes));
}
