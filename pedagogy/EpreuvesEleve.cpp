/*
 * Converts test results and levels between stored values, cell text and printed text, saves single
 * edits at once, and gathers the values of the printed record. A typed value is first normalised,
 * then converted, then written to the object in memory and saved; when the save throws, the edited
 * field gets its old value back and the exception goes on to the caller. The competence change
 * over a group works differently: it checks all pupils, asks for confirmation if levels would be
 * lost, then writes in one transaction. Results use 1 for success and 4 for failure throughout,
 * and printing leaves other values blank.
 */
#include "pedagogy/EpreuvesEleve.h"

#include "core/GlobalRecords.h"
#include "core/SaveTransaction.h"
#include "internships/Class_Diplomes.h"
#include "model/evaluation/Class_CompetencesMatieres.h"
#include "model/evaluation/Class_EpreuvesEleve.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <QSet>

namespace {

const QString kTexteReussiteEpreuve = QStringLiteral("Réussite");
const QString kTexteEchecEpreuve = QStringLiteral("Echec");

// A change kept in memory only when its save went through.
template <class T, class Save> void EpreuveSauveOuRetablit(T &champ, const T &valeur, Save &&save)
{
    // The old value has to be a copy, because champ is overwritten before save runs. The order
    // matters: the callbacks save the object that owns champ, so it must already hold the new
    // value. Only this field is put back on failure; whatever else the callback did is left to the
    // caller, who receives the same exception.
    const T avant = champ;
    champ = valeur;
    try {
        save();
    } catch (...) {
        champ = avant;
        throw;
    }
}

QString DateEpreuveImprimee(const TDateTime &date)
{
    // An unset date prints as an empty text instead of a formatted zero date.
    return date.IsZero() ? QString() : date.ToDate().toString(QStringLiteral("dd/MM/yyyy"));
}

QString ResultatEpreuveImprime(int resultat)
{
    // The printed words differ from the cell texts of TexteResultatEpreuve, so this output can't
    // be fed to ResultatEpreuveDeTexte, which would return 0 for it.
    if (resultat == 1)
        return QStringLiteral("RÉUSSITE");
    if (resultat == 4)
        return QStringLiteral("ECHEC");
    return QString();
}

} // namespace

QString LibelleTypeEpreuve(int type)
{
    switch (type) {
    case 1:
        return QStringLiteral("EAC Form.");
    case 2:
        return QStringLiteral("EAC Cert.");
    case 3:
        return QStringLiteral("UAA");
    default:
        return QString();
    }
}

QString TexteResultatEpreuve(int resultat)
{
    if (resultat == 1)
        return kTexteReussiteEpreuve;
    if (resultat == 4)
        return kTexteEchecEpreuve;
    return QString();
}

QString SaisieResultatEpreuve(const QString &saisie)
{
    // Blanks around the entry are dropped and case is ignored, so " r " becomes "Réussite".
    // Accents still count in the comparison.
    const QString t = saisie.trimmed();
    if (t.compare(QLatin1String("R"), Qt::CaseInsensitive) == 0 ||
        t.compare(kTexteReussiteEpreuve, Qt::CaseInsensitive) == 0)
        return kTexteReussiteEpreuve;
    if (t.compare(QLatin1String("E"), Qt::CaseInsensitive) == 0 ||
        t.compare(kTexteEchecEpreuve, Qt::CaseInsensitive) == 0)
        return kTexteEchecEpreuve;
    return QString();
}

int ResultatEpreuveDeTexte(const QString &cellule)
{
    // Compares exactly, case included, so it expects a text already normalised by
    // SaisieResultatEpreuve: "Echec" gives 4, but a raw "e" gives 0.
    if (cellule == kTexteReussiteEpreuve)
        return 1;
    if (cellule == kTexteEchecEpreuve)
        return 4;
    return 0;
}

int ImageNiveauEpreuve(const QString &resultat)
{
    bool ok = false;
    const int niveau = resultat.trimmed().toInt(&ok);
    // toInt clears ok for an empty or non-numeric text, which then shows as picture 5, just like a
    // stored "0". This is the counterpart of NiveauDeImageEpreuve, which stores picture 5 as level
    // 0.
    if (!ok || niveau == 0)
        return 5;
    return niveau >= 1 && niveau <= 4 ? niveau : -1;
}

int NiveauDeImageEpreuve(const QString &choix)
{
    bool ok = false;
    const int image = choix.trimmed().toInt(&ok);
    // An empty choice is refused too, since toInt fails on it; "not evaluated" has to be picked as
    // 5 or 0. For example "3" gives 3, "5" gives 0, and "6" throws.
    if (!ok || image < 0 || image > 5)
        throw ENiveauIllisible(
            QStringLiteral("Le niveau « %1 » n'est pas reconnu : choisissez Maîtrisé, Acquis, En voie "
                           "d'acquisition, Non acquis ou non évalué. Rien n'a été enregistré.")
                .arg(choix.trimmed()));
    return image == 5 ? 0 : image;
}

bool EnregistreNiveauMatiere(TEpreuveEleve *epreuve, int matiereId, const QString &choix)
{
    // Decoded before the null checks, so an unreadable choice throws even when there is no test,
    // and nothing has been touched yet.
    const int niveau = NiveauDeImageEpreuve(choix);
    if (!epreuve)
        return false;
    TEpreuveMatieres *matieres = epreuve->GetMatieres();
    TEpreuveMatiere *m = matieres->FindByMatiere(matiereId);
    if (!m)
        return false;
    // The level is kept as text: picking picture 5 gives level 0, stored as "0". The row m already
    // belongs to matieres; it is passed to Add again before Save so that the change goes through
    // the list.
    EpreuveSauveOuRetablit(m->Resultat, QString::number(niveau), [&] {
        matieres->Add(m);
        matieres->Save();
    });
    return true;
}

bool EnregistreResultatEpreuve(TEpreuvesEleve &epreuves, TEpreuveEleve *epreuve, const QString &saisie,
                               QString &cellule)
{
    // Filled before the null check, so the caller gets the normalised text even when the function
    // returns false.
    cellule = SaisieResultatEpreuve(saisie);
    if (!epreuve)
        return false;
    EpreuveSauveOuRetablit(epreuve->Resultat, ResultatEpreuveDeTexte(cellule), [&] {
        epreuves.Add(epreuve);
        epreuves.Save();
    });
    return true;
}

bool EnregistreRemarquesMatiere(TEpreuveEleve *epreuve, int matiereId, const QString &remarques)
{
    // The null test is passed down the chain: no test means no subject list, and no list means no
    // row, so one check of m covers all three cases.
    TEpreuveMatieres *matieres = epreuve ? epreuve->GetMatieres() : nullptr;
    TEpreuveMatiere *m = matieres ? matieres->FindByMatiere(matiereId) : nullptr;
    if (!m)
        return false;
    // An unchanged remark counts as success without a save. The comparison is exact, so a change
    // in spacing alone is still saved.
    if (m->Remarques == remarques)
        return true;
    EpreuveSauveOuRetablit(m->Remarques, remarques, [&] {
        matieres->Add(m);
        matieres->Save();
    });
    return true;
}

// --- certificate of qualification --------------------------------------------------

bool CertificatQualificationPossible(TEcole &ecole, TEleve &eleve)
{
    // Level and teaching type come from the pupil's class when there is one; otherwise the pupil's
    // study record supplies both, so the two values always come from the same source.
    int niveau = 0;
    int type = 0;
    if (eleve.Classe) {
        niveau = eleve.Classe->Niveau;
        type = eleve.Classe->TypeEnseignement;
    } else {
        const tEtudeEleve etude = eleve.GetEtude();
        niveau = etude.NIVEAU;
        type = etude.TYPE_ENSEIGNEMENT;
    }
    // The settings return a bit mask with one bit per certificate type, and the bit tested is at
    // the position given by CertificatQualification. With position 4, for instance, the mask
    // tested would be 16. The unsigned 32-bit constant keeps the shift in the same type as the
    // mask.
    const quint32 types = ecole.GetParamDiplomes()->GetTypesResultat(niveau, type);
    return (types & (quint32{1} << CertificatQualification)) != 0;
}

int ResultatCertificatQualification(TEleve &eleve)
{
    const TDiplome *d = eleve.FindDiplome(CertificatQualification);
    // A missing row and a row cleared by EffaceCertificatQualification both read as 0; callers
    // that must tell them apart need FindDiplome.
    return d ? d->TYPE_RESULTAT : 0;
}

namespace {
// Same principle as EpreuveSauveOuRetablit, but for two fields that must change and be restored
// together. Result and session are narrowed to 8 bits, so both must fit in 0 to 255.
void SauveCertificatQualification(TEleve &eleve, TDiplome *d, int resultat, int session)
{
    TDiplomes *diplomes = eleve.GetDiplomes();
    const std::uint8_t resultatAvant = d->TYPE_RESULTAT;
    const std::uint8_t sessionAvant = d->TYPE_SESSION;
    d->TYPE_RESULTAT = static_cast<std::uint8_t>(resultat);
    d->TYPE_SESSION = static_cast<std::uint8_t>(session);
    try {
        diplomes->Add(d);
        diplomes->Save();
    } catch (...) {
        d->TYPE_RESULTAT = resultatAvant;
        d->TYPE_SESSION = sessionAvant;
        throw;
    }
}
} // namespace

void EnregistreCertificatQualification(TEleve &eleve, int resultat)
{
    TDiplome *d = eleve.FindDiplome(CertificatQualification);
    if (!d) {
        // A row never saved is taken out again when its save is refused.
        d = eleve.GetOrCreateDiplome(CertificatQualification, resultat, 1);
        // The new row already carries the result and session 1 from its creation, so it needs a
        // save but no field update. On failure the whole cached diploma set is released, not just
        // this row, so diploma pointers obtained earlier should not be used after the exception.
        try {
            eleve.GetDiplomes()->Save();
        } catch (...) {
            eleve.Cache.Release(TCacheEleve::Diplomes);
            throw;
        }
        return;
    }
    SauveCertificatQualification(eleve, d, resultat, 1);
}

bool EffaceCertificatQualification(TEleve &eleve)
{
    TDiplome *d = eleve.FindDiplome(CertificatQualification);
    if (!d)
        return false;
    // The row is kept and zeroed, not deleted. FindDiplome still finds it, so a later
    // EnregistreCertificatQualification updates it instead of creating another.
    SauveCertificatQualification(eleve, d, 0, 0);
    return true;
}

// --- the evaluation record ----------------------------------------------------------

QList<TFicheEpreuves> FichesEpreuves(const QList<TEleve *> &eleves, TEleve *courant)
{
    QList<TFicheEpreuves> fiches;
    for (TEleve *eleve : eleves) {
        // Null pupils and levels below 4 are skipped before GetEpreuves is called, so there is
        // nothing to release for them.
        if (!eleve || eleve->GetEtude().NIVEAU < 4)
            continue;
        TEpreuvesEleve *epreuves = eleve->GetEpreuves();
        if (epreuves->Count() == 0) {
            // The tests of courant stay loaded, even when empty, because the caller may still be
            // using them; the other pupils' tests are released to keep memory use down on long
            // lists.
            if (eleve != courant)
                eleve->ReleaseEpreuves();
            continue;
        }
        TFicheEpreuves fiche;
        fiche.Eleve = eleve;
        fiche.Texte = eleve->GetNomMajuscule();
        auto &v = fiche.Variables;
        v.append({QStringLiteral("NomEleve"), eleve->GetNomPrenom()});
        v.append({QStringLiteral("Classe"), eleve->Classe ? eleve->Classe->GetLibelle() : QString()});
        // Without a diploma row the variable is left out altogether; with a row holding neither 1
        // nor 4 it is present but empty.
        if (const TDiplome *d = eleve->FindDiplome(CertificatQualification))
            v.append({QStringLiteral("RESULTATQUALIFICATION"), d->TYPE_RESULTAT == 1   ? QStringLiteral("OUI")
                                                               : d->TYPE_RESULTAT == 4 ? QStringLiteral("NON")
                                                                                       : QString()});
        // Stays empty when the pupil has no grid. The test dates, types and results are still
        // printed then, but no subject names, levels or remarks.
        TMatiereLines matieres;
        if (TGrille *grille = eleve->GetGrille())
            grille->GetMatieresEpreuves(matieres);
        // The position in matieres fixes the subject's number in the variable names, and the loop
        // over the tests below uses the same j + 1. Both must walk the same list in the same
        // order, or levels would appear under the wrong subject.
        for (int j = 0; j < matieres.size(); ++j)
            v.append({QStringLiteral("EIMAT%1").arg(j + 1),
                      matieres[j].second ? matieres[j].second->LIBELLE_OFFICIEL : QString()});
        for (int n = 0; n < epreuves->Count(); ++n) {
            TEpreuveEleve *e = epreuves->GetItem(n);
            // The rank is the position in the pupil's list, not the test's own number: tests
            // numbered 2 and 5 print as 1 and 2.
            const QString rang = QString::number(n + 1);
            v.append({QStringLiteral("EIDATE") + rang, DateEpreuveImprimee(e->DateEpreuve)});
            v.append({QStringLiteral("EITYPE") + rang, LibelleTypeEpreuve(e->TypeEpreuve)});
            v.append({QStringLiteral("EIRESULTAT") + rang, ResultatEpreuveImprime(e->Resultat)});
            QStringList commentaires;
            for (int j = 0; j < matieres.size(); ++j) {
                const TEpreuveMatiere *m = e->GetMatieres()->FindByMatiere(matieres[j].first.toInt());
                if (!m)
                    continue;
                // The name joins subject and test, so EIMAT2P3 is the level of the second subject
                // in the third test. A subject the test lacks gets no variable, but the following
                // subjects keep their numbers.
                v.append({QStringLiteral("EIMAT%1P%2").arg(j + 1).arg(rang), m->Resultat});
                if (!m->Remarques.trimmed().isEmpty())
                    commentaires << (matieres[j].second ? matieres[j].second->LIBELLE_OFFICIEL : QString()) +
                                        QStringLiteral(" : ") + m->Remarques;
            }
            if (!commentaires.isEmpty())
                v.append({QStringLiteral("EICommentaire") + rang, commentaires.join(QStringLiteral("\r\n"))});
        }
        fiches.append(fiche);
        // Releasing is possible here because the sheet holds texts already built and a pointer to
        // the pupil, none to the tests.
        if (eleve != courant)
            eleve->ReleaseEpreuves();
    }
    return fiches;
}

QList<QPair<QString, QString>> VariablesRapportEpreuves(int anneeScolaire)
{
    return {{QStringLiteral("NomEcole"), GlobalParams.NOM_ECOLE},
            {QStringLiteral("AnneeScolaire"),
             QStringLiteral("%1 - %2").arg(anneeScolaire).arg(anneeScolaire + 1)}};
}

QList<TEleve *> ElevesImpressionEpreuves(TEcole &ecole, const QStringList &identifiants,
                                         const QStringList &clesClasses)
{
    QList<TEleve *> eleves;
    QSet<TEleve *> vus;
    const auto ajoute = [&](TEleve *e) {
        // The set detects repeats quickly while the list keeps the order of first appearance. Null
        // pupils are dropped here, which covers identifiers that find nobody.
        if (e && !vus.contains(e)) {
            vus.insert(e);
            eleves.append(e);
        }
    };
    for (const QString &id : identifiants)
        ajoute(ecole.GetEleveById(id.toInt()));
    for (const QString &cle : clesClasses) {
        const TClasse *classe = ecole.GetClasseByKey(cle);
        // An unknown class key gives a null class, and the loop condition then ends at once.
        // Pupils who have left are filtered here but not in the identifier loop, so one who left
        // can still be printed when named explicitly.
        for (int i = 0; classe && i < classe->NbEleves(); ++i)
            if (TEleve *e = classe->GetEleve(i); e && !e->FlgSortie)
                ajoute(e);
    }
    return eleves;
}

// --- competences of a test subject over a group ---------------------------------------

QString QuestionSuppressionCompetences(int lignes)
{
    // The plural marker %2 is reused four times, so one flag makes all the words agree: 1 gives "1
    // résultat de compétence déjà encodé sera supprimé", 3 gives the plural with "seront".
    const bool plusieurs = lignes > 1;
    return QStringLiteral(
               "%1 résultat%2 de compétence%2 déjà encodé%2 %3 supprimé%2. Voulez-vous continuer ?")
        .arg(QString::number(lignes), plusieurs ? QStringLiteral("s") : QString(),
             plusieurs ? QStringLiteral("seront") : QStringLiteral("sera"));
}

bool AppliqueCompetencesEpreuve(const QList<TEleve *> &eleves, int num, int matiereId,
                                const QList<int> &initiales, const QList<TCompetenceMatiere *> &choisies,
                                const std::function<bool(int lignes)> &confirme)
{
    QSet<int> choisiesIds;
    for (const TCompetenceMatiere *c : choisies)
        if (c)
            choisiesIds.insert(c->Id);
    const QSet<int> initialesIds(initiales.cbegin(), initiales.cend());
    // Working with differences leaves unchanged competences alone. With initiales {1, 2, 3} and
    // choisies {2, 3, 5}, 5 is added and 1 removed, while rows for 2 and 3 keep their levels.
    const QSet<int> ajoutees = choisiesIds - initialesIds;
    const QSet<int> retirees = initialesIds - choisiesIds;
    if (ajoutees.isEmpty() && retirees.isEmpty())
        return false;

    // Every pupil's subject row first: a missing one stops before any change.
    QList<TEpreuveCompetences *> listes;
    int avecNiveau = 0;
    for (TEleve *eleve : eleves) {
        TEpreuveCompetences *liste = eleve->GetEpreuves()->GetMatiere(num, matiereId)->GetCompetences();
        listes.append(liste);
        // Counts rows over all pupils, not pupils. Rows at level 0 are not counted, so they are
        // removed without a question.
        for (int i = 0; i < liste->Count(); ++i)
            if (retirees.contains(liste->GetItem(i)->CompetenceMatiereId) && liste->GetItem(i)->Resultat != 0)
                ++avecNiveau;
    }
    // An empty confirme counts as a refusal, so levels are not deleted without an explicit yes.
    if (avecNiveau > 0 && !(confirme && confirme(avecNiveau)))
        return false;

    try {
        // Declared inside the try so that it is destroyed before the catch block runs. The handler
        // frees the lists that the transaction tracks, so they must outlive it.
        TSaveTransaction tx;
        for (TEpreuveCompetences *liste : listes) {
            tx.Track(*liste);
            // Goes from the last row to the first, so deleting a row does not shift the ones still
            // to be visited.
            for (int i = liste->Count() - 1; i >= 0; --i)
                if (retirees.contains(liste->GetItem(i)->CompetenceMatiereId))
                    liste->Delete(liste->GetItem(i));
            for (TCompetenceMatiere *c : choisies) {
                // A pupil may already have a competence that was missing from initiales; that row
                // is kept with its level instead of being doubled.
                if (!c || !ajoutees.contains(c->Id) || liste->FindByCompetence(c->Id))
                    continue;
                auto *entree = new TEpreuveCompetence;
                entree->CompetenceMatiereId = c->Id;
                liste->Add(entree);
            }
            liste->Save();
        }
        tx.Commit();
    } catch (...) {
        // What the lists hold no longer matches the rows: read them again.
        for (TEleve *eleve : eleves)
            eleve->ReleaseEpreuves();
        // By now the tests of every pupil given have been released, so callers must fetch tests,
        // subjects and competences again before using them.
        throw;
    }
    return true;
}
