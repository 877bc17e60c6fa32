/*
 * Holds the rules of a modules grid: its column layout, the accepted codes, their colours, and the
 * saving of what was typed. PlanModules lays out the columns, and ModuleDeColonne and
 * EstPremiereColonne compute back from a column number, so the three must change together. A typed
 * text goes through one of the Valide functions, which return a TSaisie without storing anything;
 * the Enregistre functions store without checking again, so they need an accepted value.
 * MatiereModule and LigneSaisie find the line to write to. The model's total type selects codes,
 * colours, headings and messages.
 */
#include "gradeentry/ModulesProfesseur.h"

#include "core/TBaseClasse.h"
#include "model/evaluation/Class_BulletinEleveMatiereDetails.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/evaluation/DatesModules.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"

#include <QRegularExpression>

namespace ModulesProfesseur {

namespace {

const QString kValeursAutoriseesProf = QStringLiteral("Les valeurs autorisées sont : ");

// Digits 0 to 9 only, at least one: a sign, a comma or an inner space makes it fail, so "12,5" and
// "-3" are refused.
bool EstChiffresProf(const QString &texte)
{
    static const QRegularExpression chiffres(QStringLiteral("^[0-9]+$"));
    return chiffres.match(texte).hasMatch();
}

// Trims and uppercases the code but not the list, so the lists must be in capitals. " nv " finds
// "NV"; an unknown code gives -1.
int IndexCode(const QStringList &codes, const QString &code)
{
    return codes.indexOf(code.trimmed().toUpper());
}

// Acceptee stays at its default, false, and Texte stays empty, so nothing storable comes with a
// refusal.
TSaisie RefusProf(const QString &message)
{
    TSaisie s;
    s.Message = message;
    return s;
}

// The stored fields of a module result, to put back when its save fails.
struct TCopieModuleProf
{
    // State is copied with the fields, so that an undone change does not leave the object marked
    // as modified.
    explicit TCopieModuleProf(const TBulletinEleveMatiereModule &m)
        : date(m.DATE_OBT), resultat(m.POURCENTAGE), travail(m.TRAVAIL_JOURNALIER), remarques(m.REMARQUES),
          encodage(m.DATE_ENCODAGE), etat(m.State)
    {
    }
    // Covers just the fields copied above. A new field written by a change passed to
    // EcritModuleProf must be added here too, or it would survive a failed save.
    void Remet(TBulletinEleveMatiereModule &m) const
    {
        m.DATE_OBT = date;
        m.POURCENTAGE = resultat;
        m.TRAVAIL_JOURNALIER = travail;
        m.REMARQUES = remarques;
        m.DATE_ENCODAGE = encodage;
        m.State = etat;
    }
    TDateTime date;
    QString resultat;
    QString travail;
    QString remarques;
    TDateTime encodage;
    TObjectState etat;
};

// Cancels a record left half written by a failed save. The state is checked first, as there is
// nothing to cancel outside insert and edit.
void AnnuleEditionProf(TDistributor *liste)
{
    if (liste->Query &&
        (liste->Query->State() == TDataSetState::dsInsert || liste->Query->State() == TDataSetState::dsEdit))
        liste->Query->Cancel();
}

// Takes the module `numero` of the line (a new one when missing), lets
// `change` write into it and saves the results; a failure leaves the list
// as it was.
template <class F>
TBulletinEleveMatiereModule *EcritModuleProf(TBulletinEleveMatiere *ligne, int numero, F change)
{
    TBulletinEleveMatiereModules *resultats = ligne->GetModules();
    TBulletinEleveMatiereModule *m = resultats->GetByNum(numero);
    const bool nouveau = !m;
    if (nouveau) {
        m = new TBulletinEleveMatiereModule;
        m->MODULE_NUM = numero;
    }
    // Has to be taken before change runs, otherwise the old values would already be lost.
    const TCopieModuleProf copie(*m);
    change(*m);
    // Set again after change, so that the callback cannot move the result to another module.
    m->MODULE_NUM = numero;
    m->DATE_ENCODAGE = TDateTime(); // the server's time at the save
    try {
        resultats->Add(m);
        resultats->Save();
    } catch (...) {
        AnnuleEditionProf(resultats);
        // A new result may already be in the list when the save fails, so it is removed before it
        // is deleted; otherwise the list would keep a dangling pointer. An existing one stays and
        // gets its old values back.
        if (nouveau) {
            resultats->Remove(m);
            delete m;
        } else {
            copie.Remet(*m);
        }
        throw;
    }
    return m;
}

// Saves through the list of the line's period, so ligne->Periode must be set. The rollback covers
// the tendency, the remarks and the state; a change to any other field would not be undone.
template <class F> void EcritLigneProf(TBulletinEleveMatiere *ligne, F change)
{
    TBulletinEleveMatieres *lignes = ligne->Periode->GetMatieres();
    const QString tendance = ligne->TENDANCE;
    const QString remarques = ligne->GetRemarques();
    const TObjectState etat = ligne->State;
    change(*ligne);
    try {
        lignes->Add(ligne);
        lignes->Save();
    } catch (...) {
        AnnuleEditionProf(lignes);
        ligne->TENDANCE = tendance;
        ligne->SetRemarques(remarques);
        ligne->State = etat;
        throw;
    }
}

} // namespace

// Red sits in the lowest byte, the reverse of the usual RGB order. 49407 is 0x00C0FF, which gives
// red 255, green 192, blue 0.
QColor CouleurBgr(int bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

QStringList CodesTendances()
{
    return {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"),
            QStringLiteral("R")};
}

// The order matters beyond display: the index of a code also picks its entry in the colour tables
// of CouleurResultat. An empty list tells ValideResultat to expect digits instead of codes.
QStringList CodesResultats(int typeTotal)
{
    switch (typeTotal) {
    case 15:
        return {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"),
                QStringLiteral("E")};
    case 17:
        return {QStringLiteral("V"), QStringLiteral("NV"), QStringLiteral("ECV")};
    case 18:
        return {QStringLiteral("V"), QStringLiteral("J"), QStringLiteral("O"),
                QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("NC")};
    default:
        return {};
    }
}

QColor CouleurTendance(const QString &code)
{
    // One colour per entry of CodesTendances, in the same order. "R" has 0, a valid black, which
    // is not the same as the invalid colour returned for an unknown code.
    static const int couleurs[] = {3447910, 6280086, 1020920, 1124084, 0};
    const int i = IndexCode(CodesTendances(), code);
    return i < 0 ? QColor() : CouleurBgr(couleurs[i]);
}

QColor CouleurResultat(int typeTotal, const QString &code)
{
    // These tables run parallel to the lists for types 17 and 18. Adding a code there without a
    // colour here would read past the end of the array.
    static const int couleurs17[] = {3447910, 1124084, 5723991};
    static const int couleurs18[] = {5287936, 65535, 49407, 15773696, 11184814, 16777215};
    const int i = IndexCode(CodesResultats(typeTotal), code);
    if (i < 0)
        return {};
    if (typeTotal == 17)
        return CouleurBgr(couleurs17[i]);
    if (typeTotal == 18)
        return CouleurBgr(couleurs18[i]);
    // Type 15 ends here: its codes are known but have no colours.
    return {};
}

QString TitrePremiereColonne(bool travailJournalier)
{
    return travailJournalier ? QStringLiteral("TJ") : QStringLiteral("Date");
}

// Daily work takes precedence, so the total type has no effect on the heading in that mode.
QString TitreColonneResultat(bool travailJournalier, int typeTotal)
{
    if (travailJournalier)
        return QStringLiteral("BILAN");
    switch (typeTotal) {
    case 15:
        return QStringLiteral("A-E");
    case 17:
        return QStringLiteral("Eval");
    case 18:
        return QStringLiteral("Résul.");
    default:
        return QStringLiteral("%");
    }
}

// With Seuil 2 and no tendencies, column 0 is the pupils, 1 and 2 are module 1, 3 and 4 are module
// 2. With tendencies, 1 and 2 are the results of modules 1 and 2, and 3 is the tendency.
TPlan PlanModules(const TReglages &reglages)
{
    TPlan plan;
    plan.Colonnes.append({QString(kEleves), QStringLiteral("Elèves"), 180, 0, true});
    for (int n = 1; n <= reglages.Seuil; ++n) {
        TBande bande{QStringLiteral("Module ") + QString::number(n), {}};
        if (!reglages.Tendances) {
            // The size before the append is the index the new column is about to get, so this line
            // must stay ahead of it.
            bande.Colonnes.append(int(plan.Colonnes.size()));
            plan.Colonnes.append({QString(kPremiere), TitrePremiereColonne(reglages.TravailJournalier),
                                  reglages.TravailJournalier ? 42 : 58, n, false});
        }
        bande.Colonnes.append(int(plan.Colonnes.size()));
        // Results can be typed only while tendencies are hidden; when they are shown, the tendency
        // column is the editable one.
        plan.Colonnes.append({QString(kResultat),
                              TitreColonneResultat(reglages.TravailJournalier, reglages.TypeTotal), 42, n,
                              reglages.Tendances});
        plan.Bandes.append(bande);
    }
    if (reglages.Tendances) {
        plan.Bandes.append({QStringLiteral("Tendance"), {int(plan.Colonnes.size())}});
        plan.Colonnes.append({QString(kTendance), QStringLiteral("Juin"), 42, 0, false});
    }
    return plan;
}

// Integer division pairs the columns: 3 and 4 both give 2, and column 0 gives 0. With tendencies,
// the last column gives Seuil + 1, which is no module, so the caller must rule it out first.
int ModuleDeColonne(int colonne, bool tendances)
{
    return tendances ? colonne : (colonne + 1) / 2;
}

// Without tendencies, the odd columns hold the date or daily work and the even ones from 2 on hold
// the result.
bool EstPremiereColonne(int colonne, bool tendances)
{
    return !tendances && colonne > 0 && colonne % 2 == 1;
}

QString MessageResultats(int typeTotal)
{
    const QStringList codes = CodesResultats(typeTotal);
    if (!codes.isEmpty())
        return kValeursAutoriseesProf + codes.join(QStringLiteral(", "));
    if (typeTotal == 8)
        return kValeursAutoriseesProf + QStringLiteral("0 à 100");
    return kValeursAutoriseesProf;
}

QString MessageTendances()
{
    return QStringLiteral("Les valeurs possibles sont : ") + CodesTendances().join(QLatin1Char(' '));
}

TSaisie ValideResultat(int typeTotal, const QString &texte)
{
    const QString valeur = texte.trimmed().toUpper();
    TSaisie s;
    s.Texte = valeur;
    const QStringList codes = CodesResultats(typeTotal);
    // An empty text is accepted so that a result can be erased. "NC" passes for every total type,
    // even those whose list does not contain it.
    if (valeur.isEmpty() || valeur == QLatin1String("NC") || codes.contains(valeur)) {
        s.Acceptee = true;
        return s;
    }
    // Type 8 is a percentage: its message promises 0 to 100, whole numbers.
    // POURCENTAGE holds 20 characters.
    const bool accepte = codes.isEmpty() && EstChiffresProf(valeur) && valeur.size() <= 20 &&
                         (typeTotal != 8 || (valeur.size() <= 3 && valeur.toInt() <= 100));
    // Types with a code list refuse all numbers. For type 8, "100" passes and "101" is refused;
    // the length test comes before toInt, so a long run of digits cannot overflow it. The
    // remaining types take up to 20 digits with no upper bound.
    if (!accepte)
        return RefusProf(MessageResultats(typeTotal));
    s.Acceptee = true;
    return s;
}

// An empty text is accepted and clears the tendency. The value returned is trimmed and in
// capitals, ready to be stored.
TSaisie ValideTendance(const QString &texte)
{
    const QString valeur = texte.trimmed().toUpper();
    if (!valeur.isEmpty() && !CodesTendances().contains(valeur))
        return RefusProf(MessageTendances());
    TSaisie s;
    s.Acceptee = true;
    s.Texte = valeur;
    return s;
}

TSaisie ValideDate(const QString &texte, QDate debut, QDate fin, QDate aujourdhui)
{
    TSaisie s;
    // Accepted with Date left at its default of 0, which erases the stored date when saved.
    if (texte.trimmed().isEmpty()) {
        s.Acceptee = true;
        return s;
    }
    QDate d;
    if (!LitDateModule(texte, aujourdhui, d))
        return RefusProf(MessageFormatDate(aujourdhui));
    if (!PlaceDateModuleDansAnnee(d, debut, fin))
        return RefusProf(MessageDateHorsAnnee());
    s.Acceptee = true;
    s.Date = TDateTime::FromDate(d);
    // Built from the date kept, not from the typed text, so the cell shows the standard form
    // whatever way the date was entered.
    s.Texte = DateModuleTexte(s.Date);
    return s;
}

QString TextePremiereColonne(const TBulletinEleveMatiereModule *module, bool travailJournalier)
{
    if (!module)
        return {};
    return travailJournalier ? module->TRAVAIL_JOURNALIER : DateModuleTexte(module->DATE_OBT);
}

TApparence ApparenceResultat(int typeTotal, const QString &texte)
{
    TApparence a;
    a.Texte = Qt::black;
    const QColor c = CouleurResultat(typeTotal, texte);
    // Unknown codes, numbers and all results of type 15 stop here, in plain black on the grid's
    // own background.
    if (!c.isValid())
        return a;
    if (typeTotal == 17) {
        a.Texte = c;
        a.Gras = true;
    } else if (typeTotal == 18) {
        // Type 18 paints the cell, with the text in the same colour so that the letter blends in.
        // The colour of "NC" is white, so its text is black to stay readable.
        a.Fond = c;
        a.Texte = texte.trimmed().toUpper() == QLatin1String("NC") ? QColor(Qt::black) : c;
    }
    return a;
}

TApparence ApparenceTendance(const QString &tendance)
{
    TApparence a;
    a.Texte = Qt::black;
    const QColor c = CouleurTendance(tendance);
    if (c.isValid()) {
        a.Texte = c;
        a.Gras = true;
    }
    return a;
}

// An entry without a child subject is its own module subject. For the others, the lookup by
// sub-type is tried first, then the parent, and the entry itself is the last resort, so the result
// is null only for a null entry.
TMatiere *MatiereModule(TMatiere *entree, TMatieresClasse *cours)
{
    if (!entree || !entree->MatiereEnfant || !cours)
        return entree;
    if (entree->TYPE_MATIERE == 2)
        if (TMatiereClasse *mc = cours->FindBySousMatiere(entree->TYPE_SOUSMATIERE); mc && mc->Matiere)
            return mc->Matiere;
    if (TMatiere *parent = cours->GetMatiereParent(entree->MatiereEnfant))
        return parent;
    return entree;
}

bool EstModulaire(TMatieresClasse *cours, const TMatiere *entree)
{
    if (!cours || !entree)
        return false;
    // Looked up by the child subject when there is one, and by the entry itself if that finds
    // nothing.
    const TMatiereClasse *mc = cours->FindByMatiere(entree->MatiereEnfant ? entree->MatiereEnfant : entree);
    if (!mc)
        mc = cours->FindByMatiere(entree);
    // Goes up one level only: the parent's type and SEUIL then decide, not those of the
    // sub-subject.
    if (mc && mc->Parent)
        mc = mc->Parent;
    return mc && mc->TYPE_MATIERE != 3 && mc->SEUIL >= 1;
}

TBulletinEleveMatiere *LigneSaisie(TBulletinElevePeriode *periode, const TMatiere *entree,
                                   const TMatiere *matiereModule)
{
    if (!periode)
        return nullptr;
    TBulletinEleveMatieres *lignes = periode->GetMatieres();
    if (entree && entree->MatiereEnfant) {
        const TMatiere *propre = entree->MatiereEnfant;
        if (propre->TYPE_MATIERE == 3)
            return lignes->GetByTypeMatiere(3);
        // A sub-type outside 1 to 3 matches no case here and falls through to the search by module
        // subject below.
        if (propre->TYPE_MATIERE == 2 && entree->TYPE_SOUSMATIERE >= 1 && entree->TYPE_SOUSMATIERE <= 3)
            return lignes->GetByTypeSousMatiere(2, entree->TYPE_SOUSMATIERE);
        if (propre->TYPE_MATIERE == 1)
            return lignes->GetByTypeMatiere(1);
    }
    // Null when no module subject was given or the period has no line for it, so callers must test
    // the result before saving.
    return matiereModule ? lignes->GetByMatiere(matiereModule->Id) : nullptr;
}

TBulletinElevePeriode *PremierePeriode(TBulletinEleve *carte)
{
    if (!carte)
        return nullptr;
    TBulletinElevePeriodes *periodes = carte->GetPeriodes();
    return periodes && periodes->Count() > 0 ? periodes->GetItem(0) : nullptr;
}

// The 0 returned without a model matches no code list, so the grid falls back to the "%" heading
// and entry in digits.
int TypeTotal(TBulletinEleve *carte)
{
    const TModeleBulletin *modele = carte ? carte->GetModeleBulletin() : nullptr;
    return modele ? modele->TYPE_TOTAL : 0;
}

// Writes exactly one of three fields: the result, the daily work, or the date. In the date case
// saisie.Texte is ignored and saisie.Date is stored, 0 included.
TBulletinEleveMatiereModule *EnregistreResultat(TBulletinEleveMatiere *ligne, int numero,
                                                const TSaisie &saisie, bool premiereColonne,
                                                bool travailJournalier)
{
    return EcritModuleProf(ligne, numero, [&](TBulletinEleveMatiereModule &m) {
        if (!premiereColonne)
            m.POURCENTAGE = saisie.Texte;
        else if (travailJournalier)
            m.TRAVAIL_JOURNALIER = saisie.Texte;
        else
            m.DATE_OBT = saisie.Date;
    });
}

// Trimmed before it is stored, so a remark of nothing but spaces is saved as empty.
TBulletinEleveMatiereModule *EnregistreRemarqueModule(TBulletinEleveMatiere *ligne, int numero,
                                                      const QString &remarques)
{
    return EcritModuleProf(ligne, numero,
                           [&](TBulletinEleveMatiereModule &m) { m.REMARQUES = remarques.trimmed(); });
}

// Stored as received, so pass the Texte of an accepted ValideTendance, which is already in
// capitals.
void EnregistreTendance(TBulletinEleveMatiere *ligne, const QString &tendance)
{
    EcritLigneProf(ligne, [&](TBulletinEleveMatiere &l) { l.TENDANCE = tendance; });
}

// Unlike the module remark, the text is not trimmed here.
void EnregistreRemarquesPeriode(TBulletinEleveMatiere *ligne, const QString &remarques)
{
    EcritLigneProf(ligne, [&](TBulletinEleveMatiere &l) { l.SetRemarques(remarques); });
}

// Module 3 gives "Module 3 (...)" with the pupil's name between the brackets.
QString TitreRemarqueModule(int numero, const QString &nomEleve)
{
    return QStringLiteral("Module ") + QString::number(numero) + QStringLiteral(" (") + nomEleve +
           QStringLiteral(")");
}

QString TitreRemarquesPeriode(const QString &libellePeriode)
{
    return libellePeriode + QStringLiteral(": commentaires du bulletin");
}

QString TitreSansPeriodeOuverte()
{
    return QStringLiteral("Commentaires du bulletin : aucune période d'encodage n'est activée !");
}

} // namespace ModulesProfesseur
