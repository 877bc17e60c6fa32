/*
 * Checks and stores the UQ rows of an option, and the results a pupil obtains for those units. For
 * the rows, ControleParcoursUQ looks for the first fault and EnregistreParcoursUQ then writes them
 * in one transaction; the check has to come first, because the write converts the texts to numbers
 * without testing them. Both skip the same rows through LigneParcoursModifiable. For a result,
 * ValideResultatUQ normalises the text, ResultatUQInchange tells whether there is anything to
 * write and EnregistreResultatUQ writes it. Both writers put the objects in memory back as they
 * were when the save fails.
 */
#include "reportcard/UnitesQualification.h"

#include "core/GlobalRecords.h"
#include "core/SaveTransaction.h"
#include "core/base/Exception.h"
#include "model/evaluation/Class_EvaluationsPVE.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"
#include "reportcard/VariablesBulletin.h"

#include <QSettings>
#include <algorithm>
#include <memory>

namespace {

// Both limits are compared with the trimmed text, which is also what gets stored.
constexpr int kLongueurAbreviationUQ = 20;
constexpr int kLongueurLibelleUQ = 255;

bool UqBlanc(const QString &s)
{
    return s.trimmed().isEmpty();
}

// Used in both directions, to keep a unit's values before the write and to give them back after a
// failure. It covers the fields that EnregistreParcoursUQ sets; one added there must be added here
// too, or a failed write would leave its new value behind.
void CopieChampsUQ(const TDetailUAA &de, TDetailUAA &vers)
{
    vers.TYPE_ETUDE = de.TYPE_ETUDE;
    vers.NUM_OPTION = de.NUM_OPTION;
    vers.NUM_UUA = de.NUM_UUA;
    vers.ANNEE_VALIDATION = de.ANNEE_VALIDATION;
    vers.LIBELLE_UQ = de.LIBELLE_UQ;
    vers.ABREVIATION_UQ = de.ABREVIATION_UQ;
    vers.FLG_INTERNE = de.FLG_INTERNE;
}

} // namespace

// An empty return means that the code is accepted. A new profile needs exactly 4 characters after
// trimming, while an existing one may have more.
QString ControleCodeOptionPEQ(const QString &code, bool profilExistant)
{
    const QString texte = code.trimmed();
    if (texte.isEmpty())
        return QStringLiteral("Le code de l'option groupée est obligatoire.");
    const bool longueur = profilExistant ? texte.size() >= 4 : texte.size() == 4;
    return longueur ? QString() : QStringLiteral("Le code de l'option groupée doit comprendre 4 chiffres.");
}

QString ControleAnneeValidationUQ(const QString &valeur, bool article45)
{
    const QString texte = valeur.trimmed();
    // A blank year passes here; ControleParcoursUQ refuses it beforehand with a message that names
    // the UQ.
    if (texte.isEmpty())
        return {};
    bool nombre = false;
    const int annee = texte.toInt(&nombre);
    if (article45)
        return nombre && (annee == 1 || annee == 2)
                   ? QString()
                   : QStringLiteral("Pour les articles 45, l'année de validation doit être 1 ou 2");
    return nombre && annee >= 4 && annee <= 7
               ? QString()
               : QStringLiteral("L'année de validation doit être comprise entre 4 et 7");
}

// Returns the number of rows to show. With 5 rows, "7" gives 7, "2" gives 2 and "0" gives 1, since
// a reduction leaves at least one row. If the last row already holds a unit, the reduction is
// refused: 5 is returned and `retablit` tells the caller to put the old number back in the input.
int AjusteNombreUQ(const QString &saisie, int lignes, bool derniereAvecUnite, bool &retablit)
{
    retablit = false;
    bool nombre = false;
    const int n = saisie.trimmed().toInt(&nombre);
    // A number being typed again ("", "3,"): the rows and what they hold
    // stay until it is one.
    if (!nombre || n < 0)
        return lignes;
    if (n >= lignes)
        return n;
    if (derniereAvecUnite) {
        retablit = true;
        return lignes;
    }
    return std::max(n, 1);
}

QString TypeEtudeUQ(int typeEnseignement, const QString &codeClasse, bool article45)
{
    if (article45)
        return QStringLiteral("ALT45");
    int type = typeEnseignement;
    // Type 5 is settled by the letters of the class code. T is looked for first, so a code holding
    // both T and P gives "TQ"; with neither letter the type stays 5 and the result is empty.
    if (type == 5) {
        if (codeClasse.contains(QLatin1Char('T')))
            type = 3;
        else if (codeClasse.contains(QLatin1Char('P')))
            type = 2;
    }
    if (type == 2)
        return QStringLiteral("P");
    if (type == 3)
        return QStringLiteral("TQ");
    return {};
}

bool LigneParcoursModifiable(const TLigneParcoursUQ &ligne, bool toutes)
{
    // A row without a unit is new and can always be edited. An existing unit must have FLG_INTERNE
    // set, unless `toutes` opens every row.
    return toutes || !ligne.Unite || ligne.Unite->FLG_INTERNE;
}

// Stops at the first fault and reports its row and column, so that the caller can point at the
// cell. Columns 0 to 3 are the number, the year, the label and the abbreviation; -1 means that no
// cell is at fault. When nothing is refused, `r` goes back with its default state.
TControleParcoursUQ ControleParcoursUQ(const QList<TLigneParcoursUQ> &lignes, int typeEnseignement,
                                       bool article45, bool toutes)
{
    TControleParcoursUQ r;
    const auto refus = [&r](const QString &message, int ligne, int colonne) -> TControleParcoursUQ {
        r.etat = TControleParcoursUQ::Refuse;
        r.Message = message;
        r.Ligne = ligne;
        r.Colonne = colonne;
        return r;
    };
    // One blank editable row is an empty form rather than a faulty one. Its number is not looked
    // at, so a row holding just a number is still reported as Vide.
    if (lignes.size() == 1 && LigneParcoursModifiable(lignes.first(), toutes)) {
        const TLigneParcoursUQ &l = lignes.first();
        if (UqBlanc(l.Annee) && UqBlanc(l.Libelle) && UqBlanc(l.Abreviation)) {
            r.etat = TControleParcoursUQ::Vide;
            return r;
        }
    }
    for (int i = 0; i < lignes.size(); ++i) {
        const TLigneParcoursUQ &l = lignes.at(i);
        if (!LigneParcoursModifiable(l, toutes))
            continue;
        const QString numero = l.Numero.trimmed();
        if (numero.isEmpty())
            return refus(QStringLiteral("Un numéro est obligatoire pour l'UQ"), i, 0);
        bool entier = false;
        // Only the success flag is of use here; the number itself is converted again at the time
        // of writing.
        numero.toInt(&entier);
        if (!entier)
            return refus(QStringLiteral("Le numéro de l'UQ doit être un nombre entier : ") + numero, i, 0);
        if (UqBlanc(l.Annee))
            return refus(QStringLiteral("Une année de validation est obligatoire pour l'UQ n°") + numero, i,
                         1);
        const QString annee = ControleAnneeValidationUQ(l.Annee, article45);
        if (!annee.isEmpty())
            return refus(annee, i, 1);
        // The label may stay blank, only its length is limited, whereas the abbreviation is also
        // required.
        if (l.Libelle.trimmed().size() > kLongueurLibelleUQ)
            return refus(QStringLiteral("Le libellé de l'UQ n°%1 ne peut dépasser %2 caractères.")
                             .arg(numero)
                             .arg(kLongueurLibelleUQ),
                         i, 2);
        if (UqBlanc(l.Abreviation))
            return refus(QStringLiteral("Une abréviation est obligatoire pour l'UQ n°") + numero, i, 3);
        if (l.Abreviation.trimmed().size() > kLongueurAbreviationUQ)
            return refus(QStringLiteral("L'abréviation de l'UQ n°%1 ne peut dépasser %2 caractères.")
                             .arg(numero)
                             .arg(kLongueurAbreviationUQ),
                         i, 3);
        // Tested inside the loop, so an unknown type blocks the entry only when there is at least
        // one row to write.
        if (typeEnseignement == 0)
            return refus(QStringLiteral("Quio n'arrive pas à retrouver le type d'enseignement de la classe."),
                         i, -1);
    }
    return r;
}

bool EcoleProfilsUQModifiables()
{
    const QString fase =
        QSettings().value(QStringLiteral("Deploiement/EcoleProfilsUQModifiables")).toString().trimmed();
    // The first condition keeps an unset setting from matching a school whose own number is blank.
    return !fase.isEmpty() && fase == GlobalParams.FASE.trimmed();
}

// Writes the option code, when asked to, and the editable rows in a single transaction. `lignes`
// changes only on success, when the new rows receive their units. On failure the units, the list
// and the grid's code are put back, and `erreur` holds the message of the exception.
TEcritureParcoursUQ EnregistreParcoursUQ(const TParcoursUQ &parcours, QList<TLigneParcoursUQ> &lignes,
                                         QString &erreur)
{
    erreur.clear();
    TGrille *grille = parcours.Grille;
    TListeUAA *liste = parcours.Ecole ? parcours.Ecole->GetListeUAA() : nullptr;
    if (!grille || !liste) {
        erreur = QStringLiteral("La grille de cours de l'élève est introuvable.");
        return TEcritureParcoursUQ::Erreur;
    }
    // Read before the code is replaced, as it is the value given back if the rows fail to save
    // afterwards.
    const QString codeAvant = grille->GetCodeOptionGrp();
    const QString typeEtude =
        TypeEtudeUQ(grille->GetTypeEnseignement(), grille->ClasseCode, parcours.Article45);
    // What the written rows held, given back when the transaction fails.
    std::vector<std::pair<TDetailUAA *, std::unique_ptr<TDetailUAA>>> avant;
    std::vector<std::pair<int, TDetailUAA *>> nouvelles; // row index, unit
    TEcritureParcoursUQ resultat = TEcritureParcoursUQ::Ecrit;
    bool codeEcrit = false;
    try {
        TSaveTransaction tx;
        tx.Track(*liste);
        if (parcours.EcritCode) {
            bool trouvee = false;
            if (!parcours.Ecole->SetCodeOptionGrille(grille->ClasseCode, grille->GrilleCode, parcours.Code,
                                                     &trouvee))
                return trouvee ? TEcritureParcoursUQ::EchecCode : TEcritureParcoursUQ::GrilleIntrouvable;
            // Set only once the code has been written, so that the end of the function restores it
            // in that case alone.
            codeEcrit = true;
        }
        for (int i = 0; i < lignes.size(); ++i) {
            const TLigneParcoursUQ &l = lignes.at(i);
            if (!LigneParcoursModifiable(l, parcours.Toutes))
                continue;
            TDetailUAA *u = l.Unite;
            if (u) {
                auto copie = std::make_unique<TDetailUAA>();
                CopieChampsUQ(*u, *copie);
                // The copy is taken before the fields below are overwritten; taken later, it would
                // hold the new values.
                avant.emplace_back(u, std::move(copie));
            } else {
                u = new TDetailUAA;
                // Noted with its row index before it joins the list, so that a failure can find
                // it, remove it and free it.
                nouvelles.emplace_back(i, u);
            }
            u->NUM_UUA = l.Numero.trimmed().toInt();
            u->NUM_OPTION = parcours.Code.trimmed();
            u->ANNEE_VALIDATION = l.Annee.trimmed().toInt();
            u->LIBELLE_UQ = l.Libelle.trimmed();
            u->ABREVIATION_UQ = l.Abreviation.trimmed();
            // Each row written becomes internal and so remains editable later without `toutes`.
            u->FLG_INTERNE = true;
            u->TYPE_ETUDE = typeEtude;
            liste->Add(u);
        }
        liste->Save();
        tx.Commit();
    } catch (const Exception &e) {
        erreur = e.Message();
        resultat = TEcritureParcoursUQ::Erreur;
    }
    if (resultat == TEcritureParcoursUQ::Ecrit) {
        // The rows get their units only after the commit; after a failure they would otherwise
        // point to deleted objects.
        for (const auto &[ligne, unite] : nouvelles)
            lignes[ligne].Unite = unite;
        return resultat;
    }
    // Rolled back: the list and the grid's code as they were.
    for (const auto &[ligne, unite] : nouvelles) {
        // Taken out of the list before being deleted, so that the list keeps no pointer to a freed
        // unit.
        liste->Remove(unite);
        delete unite;
    }
    for (const auto &[unite, copie] : avant)
        CopieChampsUQ(*copie, *unite);
    if (codeEcrit)
        grille->SetCodeOptionGrp(codeAvant);
    return resultat;
}

QString CodeOptionEleve(TEleve *eleve)
{
    if (!eleve)
        return {};
    // The grid's code has priority. If the pupil has a grid whose code is blank, the blank is
    // returned and the study row is not consulted.
    if (TGrille *g = eleve->GetGrille())
        return g->GetCodeOptionGrp().trimmed();
    return eleve->GetEtude().CODE_OPTION_GRP.trimmed();
}

// A missing pupil, school, list or code gives an empty result, so callers need no test of their
// own. A pupil without a class is searched with level 0.
QList<TDetailUAA *> UnitesOptionEleve(TEleve *eleve, const QString &code)
{
    QList<TDetailUAA *> unites;
    if (!eleve || !eleve->Ecole || code.trimmed().isEmpty())
        return unites;
    TListeUAA *liste = eleve->Ecole->GetListeUAA();
    if (!liste)
        return unites;
    const tEtudeEleve etude = eleve->GetEtude();
    TListeTextesUAA trouvees;
    liste->ListeUAAsOption(code.trimmed(), eleve->Classe ? eleve->Classe->Niveau : 0, etude.CEFA_ANNEE_DEGRE,
                           eleve->Ecole->AnneeScolaire, trouvees);
    // Entries that carry no unit are dropped, so the returned list holds no null pointer.
    for (const auto &t : trouvees)
        if (t.second)
            unites << t.second;
    return unites;
}

// Accepts a missing pupil or class and leaves their names blank in the message.
QString MessageArticle45SansFormation(TEleve *eleve)
{
    const QString classe = eleve && eleve->Classe ? eleve->Classe->GetLibelle() : QString();
    return QStringLiteral("L'année de formation dans le degré n'est pas définie pour l'élève ") +
           (eleve ? eleve->GetNomPrenom() : QString()) + QStringLiteral(" : Classe ") + classe +
           QStringLiteral("\r\nVeuillez définir cette année dans la fiche signalétique de l'élève.");
}

TSaisieResultatUQ ValideResultatUQ(const TEleveUAA *resultat, const QString &texte, int anneeScolaire)
{
    TSaisieResultatUQ s;
    if (!resultat) {
        s.etat = TSaisieResultatUQ::SansResultat;
        s.Message =
            QStringLiteral("Le résultat n'a pas été mémorisé\r\nVeuillez contacter le support technique.");
        return s;
    }
    // The year is tested before the text, so even a valid code cannot alter a result of another
    // year. A year of 0 or below blocks nothing. A result of 2022 seen in 2023 is refused with
    // "2022-2023" in the message.
    if (resultat->ANNEE_SCOLAIRE > 0 && resultat->ANNEE_SCOLAIRE != anneeScolaire) {
        s.etat = TSaisieResultatUQ::AutreAnnee;
        s.Message =
            QStringLiteral("Ces résultats ont été introduits dans l'année scolaire %1-%2.  Ils ne peuvent "
                           "être modifiés que dans cette année scolaire.")
                .arg(resultat->ANNEE_SCOLAIRE)
                .arg(resultat->ANNEE_SCOLAIRE + 1);
        return s;
    }
    const QString code = texte.trimmed().toUpper();
    // An empty text is accepted and clears the result; "nv" has already become "NV" at this point.
    if (!code.isEmpty() && code != QLatin1String("V") && code != QLatin1String("NV") &&
        code != QLatin1String("ECA")) {
        s.etat = TSaisieResultatUQ::Refuse;
        s.Message = QStringLiteral(
            "Les valeurs autorisées sont : V (Validée) - NV (Non Validée) - ECA (En cours d'acquisition)");
        return s;
    }
    s.Texte = code;
    return s;
}

bool ResultatUQInchange(const TEleveUAA &resultat, const QString &texte, int anneeScolaire)
{
    // An Id of -1 marks a result that is not stored yet. Leaving it empty counts as no change,
    // which avoids creating a row for nothing.
    if (resultat.Id == -1)
        return texte.isEmpty();
    // The same text under another school year counts as a change, because the year is saved with
    // it.
    return resultat.RESULTAT == texte && resultat.ANNEE_SCOLAIRE == anneeScolaire;
}

// `resultat` is either a stored result or one still owned by lignes.Nouveaux, and that decides how
// it is restored. False means that nothing was kept; `erreur` is filled only if an exception was
// raised, and stays empty when the save just returned false.
bool EnregistreResultatUQ(TEleveUAAs &resultats, TLignesGrilleUAA &lignes, TEleveUAA *resultat,
                          const QString &texte, int anneeScolaire, QString &erreur)
{
    erreur.clear();
    auto it = std::find_if(lignes.Nouveaux.begin(), lignes.Nouveaux.end(),
                           [resultat](const std::unique_ptr<TEleveUAA> &n) { return n.get() == resultat; });
    const bool nouveau = it != lignes.Nouveaux.end();
    const QString texteAvant = resultat->RESULTAT;
    const int anneeAvant = resultat->ANNEE_SCOLAIRE;
    // The state is kept along with the values, before anything is changed, so that an existing
    // result can be put back exactly on failure.
    const TObjectState etatAvant = resultat->State;
    resultat->RESULTAT = texte;
    resultat->ANNEE_SCOLAIRE = anneeScolaire;
    if (nouveau)
        it->release();
    bool ok = false;
    try {
        resultats.Add(resultat);
        ok = SaveDansTransaction(resultats);
    } catch (const Exception &e) {
        erreur = e.Message();
    }
    if (ok) {
        if (nouveau)
            lignes.Nouveaux.erase(it);
        return true;
    }
    // A failed save can leave the query in the middle of an insert or an edit; that is cancelled
    // before the values in memory are restored.
    if (resultats.Query && (resultats.Query->State() == TDataSetState::dsInsert ||
                            resultats.Query->State() == TDataSetState::dsEdit))
        resultats.Query->Cancel();
    resultat->RESULTAT = texteAvant;
    resultat->ANNEE_SCOLAIRE = anneeAvant;
    if (nouveau) {
        // The steps of the hand-over are undone: the object leaves the list, becomes unsaved again
        // with Id -1, as ResultatUQInchange expects, and returns to its slot in Nouveaux.
        resultats.Remove(resultat);
        resultat->Id = -1;
        it->reset(resultat);
    } else {
        resultat->State = etatAvant;
    }
    return false;
}
