/*
 * Finds what a teacher can code by competences for a pupil, and writes the codes given. The path
 * starts at the pupil's report card, whose model tells both the type of coding and the last open
 * period; the card's period at that same index supplies the subject lines. Lines are filtered for
 * the current subject, and each gets the competences of its class subject. A code is stored as its
 * caption, so numbers and captions are converted both ways through one table. Writing a code
 * checks the period's lock again, because the tree may have been shown long before the click.
 */
#include "gradeentry/ArbreCompetences.h"

#include "core/TBaseClasse.h"
#include "gradeentry/VerrouillagePeriodes.h"
#include "model/evaluation/Class_BulletinEleveMatiereDetails.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/evaluation/MatieresClasseCompetences.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

namespace {

// The array index is the code itself, with an empty entry for 0. The function returns a reference,
// so a code out of range gets a static empty string and not a temporary.
const QString &LibelleCodeArbre3(int code)
{
    static const QString codes[kNbCodesCompetence + 1] = {QString(),
                                                          QStringLiteral("A"),
                                                          QStringLiteral("EC+"),
                                                          QStringLiteral("EC"),
                                                          QStringLiteral("EC-"),
                                                          QStringLiteral("NA"),
                                                          QStringLiteral("CM"),
                                                          QStringLiteral("/")};
    static const QString vide;
    return code >= 0 && code <= kNbCodesCompetence ? codes[code] : vide;
}

// The card is handed back even when it has no model; a model returned means that the card is not
// null either.
TModeleBulletin *ModeleDeCarteArbre3(TEleve *eleve, TBulletinEleve **carte)
{
    TBulletinEleve *b = eleve ? eleve->GetBulletin() : nullptr;
    if (carte)
        *carte = b;
    return b ? b->GetModeleBulletin() : nullptr;
}

} // namespace

QString CodeCompetence(int code)
{
    return LibelleCodeArbre3(code);
}

int NumeroCodeCompetence(const QString &evaluation)
{
    if (evaluation.isEmpty())
        return 0;
    // The comparison is exact, so a stored text in another case or with extra spaces gives 0, like
    // no code at all.
    for (int n = 1; n <= kNbCodesCompetence; ++n)
        if (LibelleCodeArbre3(n) == evaluation)
            return n;
    return 0;
}

// "EC" is code 3 and gives "0", "0", "EC", "0", "0", "0", "0". Text that matches no code gives
// seven "0".
QList<QString> CellulesCodes(const QString &evaluation)
{
    const int code = NumeroCodeCompetence(evaluation);
    QList<QString> cellules;
    for (int n = 1; n <= kNbCodesCompetence; ++n)
        cellules << (n == code ? LibelleCodeArbre3(n) : QStringLiteral("0"));
    return cellules;
}

TMatiere *MatiereDuLibelle(const TListeLibellesMatieres &liste, const QString &libelle)
{
    // With two equal labels, the first entry wins.
    for (const auto &entree : liste)
        if (entree.first == libelle)
            return entree.second;
    return nullptr;
}

TEtatGroupe EtatGroupe(TEleve *eleve)
{
    TEtatGroupe etat;
    TModeleBulletin *modele = ModeleDeCarteArbre3(eleve, nullptr);
    if (!modele)
        return etat;
    // The index is filled in even when the model's type keeps the padlock, so a valid IndexOuvert
    // alone does not mean that the grid is shown.
    etat.IndexOuvert = modele->GetPeriodes()->IndexOfLastOpen();
    if (etat.IndexOuvert >= 0 && modele->TYPE_TOTAL == kTypeTotalCompetences)
        etat.Affichage = TAffichageGroupe::Grille;
    return etat;
}

TBulletinElevePeriode *PeriodeCompetences(TEleve *eleve)
{
    TBulletinEleve *carte = nullptr;
    TModeleBulletin *modele = ModeleDeCarteArbre3(eleve, &carte);
    if (!modele || modele->TYPE_TOTAL != kTypeTotalCompetences)
        return nullptr;
    const int index = modele->GetPeriodes()->IndexOfLastOpen();
    TBulletinElevePeriodes *periodes = carte->GetPeriodes();
    // The index comes from the model but is used on the card, so both lists must follow the same
    // order. A card with fewer periods gives null: index 2 on a card of 2 periods is refused.
    if (index < 0 || !periodes || index >= periodes->Count())
        return nullptr;
    return periodes->GetItem(index);
}

bool LigneDeMatiere(const TBulletinEleveMatiere &ligne, const TMatiere &courante,
                    const TMatiere *matiereLibelle)
{
    const TMatiereClasse *mc = ligne.MatiereClasse;
    const TMatiere *matiere = mc ? mc->Matiere : nullptr;
    if (!matiere)
        return false;
    // The Id is compared as well because the same subject may be held by two different objects.
    if (matiere == &courante || matiere->Id == courante.Id)
        return true;
    const int type = courante.TYPE_MATIERE;
    // The type alone decides here: two different religion subjects match each other whatever their
    // Ids.
    if ((type == kMatiereReligion || type == 3) && matiere->TYPE_MATIERE == type)
        return true;
    // For a language the type is not enough. If the current subject is 12 and the label carries
    // 15, the lines of 12 (matched above) and of 15 are kept, but not those of 16. Without a label
    // subject, only the current one matches.
    return type == kMatiereLangue && matiereLibelle && matiere->Id == matiereLibelle->Id;
}

// Anything missing on the way (subject, card, pupil, the card's class subjects) falls back to the
// line's own class subject, which may itself be null.
TMatiereClasse *MatiereClasseCompetences(const TBulletinEleveMatiere &ligne, const TMatiere &courante)
{
    TMatiereClasse *mc = ligne.MatiereClasse;
    if (!mc || !mc->Matiere || courante.TYPE_MATIERE != kMatiereReligion ||
        mc->Matiere->TYPE_MATIERE != kMatiereReligion)
        return mc;
    const TBulletinEleve *carte = ligne.GetBulletin();
    TEleve *eleve = carte ? carte->Eleve : nullptr;
    if (!eleve || !carte->MatieresClasse)
        return mc;
    // Searches among the card's class subjects with the sub-type of the line's subject and the
    // pupil's CODE_RELIGION. When none is found, the line keeps its own.
    TMatiereClasse *choisie = carte->MatieresClasse->FindSousMatiereParLien(
        kMatiereReligion, mc->Matiere->TYPE_SOUSMATIERE, eleve->GetEtude().CODE_RELIGION);
    return choisie ? choisie : mc;
}

// The pointers in the result belong to the card and the catalogue, so the list must not outlive
// them. A matching line is returned even without competences, with an empty list.
QList<TLigneArbre> LignesArbre(TBulletinElevePeriode &periode, const TMatiere &courante,
                               const TMatiere *matiereLibelle)
{
    QList<TLigneArbre> lignes;
    // The class subjects point into the year's catalogue, read on first use.
    TEleve *eleve = periode.Bulletin ? periode.Bulletin->Eleve : nullptr;
    TCompetences *catalogue = eleve && eleve->Ecole ? eleve->Ecole->GetCompetences() : nullptr;
    TBulletinEleveMatieres *matieres = periode.GetMatieres();
    for (int i = 0; matieres && i < matieres->Count(); ++i) {
        TBulletinEleveMatiere *ligne = matieres->GetItem(i);
        if (!LigneDeMatiere(*ligne, courante, matiereLibelle))
            continue;
        TLigneArbre l;
        l.Ligne = ligne;
        TMatiereClasse *mc = MatiereClasseCompetences(*ligne, courante);
        if (TMatiereClasseCompetences *competences = mc ? mc->GetCompetences() : nullptr)
            for (int c = 0; c < competences->Count(); ++c) {
                const TMatiereClasseCompetence *item = competences->GetItem(c);
                TCompetence *competence = item->Competence;
                // A link whose competence was not resolved is looked up by its id in the
                // catalogue; if that fails too, it is left out, so the list can be shorter than
                // the class subject's.
                if (!competence && catalogue)
                    competence = catalogue->FindById(item->COMPETENCE_ID);
                if (competence)
                    l.Competences << competence;
            }
        lignes << l;
    }
    return lignes;
}

QString EvaluationCompetence(TBulletinEleveMatiere &ligne, const TCompetence &competence)
{
    QString texte;
    ligne.GetCompetences()->GetEvaluation(&competence, texte);
    return texte;
}

// A code outside 1 to 7 becomes an empty text and therefore acts as a removal.
TResultatCode DonneCode(TBulletinEleveMatiere &ligne, TCompetence &competence, int code)
{
    const QString voulu = CodeCompetence(code);
    const QString avant = EvaluationCompetence(ligne, competence);
    TBulletinEleveMatiereCompetences *evaluations = ligne.GetCompetences();
    // Removing a code nobody gave adds no empty row.
    if (voulu == avant || (voulu.isEmpty() && !evaluations->FindByCompetence(&competence)))
        return TResultatCode::Inchange;
    const TBulletinEleve *carte = ligne.GetBulletin();
    const TModeleBulletin *modele = carte ? carte->GetModeleBulletin() : nullptr;
    // A line without a model or a period cannot be checked and counts as closed. This must stay
    // ahead of SetEvaluation, so that a refusal leaves memory untouched.
    if (!modele || !ligne.Periode || !EstPeriodeOuverte(modele->Id, ligne.Periode->PERIODE_NUM))
        return TResultatCode::PeriodeFermee;
    evaluations->SetEvaluation(&competence, voulu);
    try {
        WithDistributorErrors([&] {
            // A save that merely returns false is turned into an exception, so both kinds of
            // failure go through the same rollback.
            if (!evaluations->Save())
                throw EDistributor(QStringLiteral("L'évaluation de la compétence n'a pas été enregistrée."));
        });
    } catch (...) {
        // Without this the grid would go on showing a code that was not stored.
        evaluations->SetEvaluation(&competence, avant);
        throw;
    }
    return TResultatCode::Enregistre;
}
