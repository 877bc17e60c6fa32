/*
 * Keeps a card's report variables as "name=value" lines and gives the fillers the look-ups and
 * text formats they share. TListeVariables works directly on the caller's QStringList and holds a
 * hash of names beside it, so the list must outlive the object and change only through Pose while
 * it is in use. Reads and writes both go through Cherche; a removal rebuilds the hash. The free
 * functions offer the same three operations on a bare list, and the rest turn grades, subjects,
 * teachers and absences into text or numbers, with a neutral result where a link is null.
 */
#include "reportcard/VariablesOutils.h"

#include "absences/Class_Absences.h"
#include "core/base/DateRoutines.h"
#include "documents/ReportFields.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/evaluation/EvalNumbers.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <QList>
#include <cmath>

namespace {

// The name up to its '=' (the whole line without one).
QStringView NomDeLigne(const QString &ligne)
{
    const qsizetype egal = ligne.indexOf(QLatin1Char('='));
    return egal < 0 ? QStringView(ligne) : QStringView(ligne).left(egal);
}

// FNV-1a over the case-folded name, its ASCII letters in upper case; a name
// with a character outside ASCII is folded as a whole first.
quint64 CleVariable(QStringView nom)
{
    quint64 h = 1469598103934665603ULL;
    const auto ajoute = [&h](char16_t u) {
        if (u >= u'a' && u <= u'z')
            u = char16_t(u - (u'a' - u'A'));
        h = (h ^ u) * 1099511628211ULL;
    };
    for (const QChar c : nom)
        if (c.unicode() >= 0x80) {
            h = 1469598103934665603ULL;
            // Folding changes accented letters as well, so "é1p" and "É1P" give the same hash;
            // ajoute then raises the ASCII letters as it does for a plain name.
            for (const QChar f : nom.toString().toCaseFolded())
                ajoute(f.unicode());
            return h;
        }
    for (const QChar c : nom)
        ajoute(c.unicode());
    return h;
}

bool MemeVariable(QStringView a, QStringView b)
{
    // Cherche takes a missing hash to mean a missing name, so names equal here have to hash alike
    // in CleVariable. Change the two together.
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

TListeVariables::TListeVariables(QStringList &lignes) : m_lignes(lignes)
{
    Indexe();
}

void TListeVariables::Indexe()
{
    m_index.clear();
    m_index.reserve(m_lignes.size() + 64);
    // Backwards, so that the first line of a name is the one kept, as
    // SetReportField finds it.
    for (qsizetype i = m_lignes.size() - 1; i >= 0; --i)
        m_index.insert(CleVariable(NomDeLigne(m_lignes.at(i))), i);
}

qsizetype TListeVariables::Cherche(const QString &nom, quint64 cle) const
{
    const auto it = m_index.constFind(cle);
    if (it == m_index.constEnd())
        return -1;
    // The hash alone proves nothing, so the line's own name is compared before its position is
    // returned.
    if (MemeVariable(NomDeLigne(m_lignes.at(*it)), nom))
        return *it;
    // Another name of the same hash holds the entry.
    for (qsizetype i = 0; i < m_lignes.size(); ++i)
        if (MemeVariable(NomDeLigne(m_lignes.at(i)), nom))
            return i;
    return -1;
}

void TListeVariables::Pose(const QString &nom, const QString &valeur)
{
    const quint64 cle = CleVariable(nom);
    const qsizetype i = Cherche(nom, cle);
    // An empty value never leaves a "name=" line: it removes the variable, or does nothing when
    // there is none.
    if (valeur.isEmpty()) {
        if (i >= 0) {
            m_lignes.removeAt(i);
            // The lines after it moved, and a later line of the name may now
            // be the first.
            Indexe();
        }
        return;
    }
    QString ligne = nom + QLatin1Char('=') + valeur;
    if (i >= 0) {
        // The name stays the same apart from its case, so the index entry still points to the
        // right line.
        m_lignes[i] = std::move(ligne);
    } else {
        // The size before the append is the new line's position: with 12 lines it is 12. Another
        // name of the same hash loses its entry here and is found from then on by the scan in
        // Cherche.
        m_index.insert(cle, m_lignes.size());
        m_lignes.append(std::move(ligne));
    }
}

QString TListeVariables::Lit(const QString &nom) const
{
    const qsizetype i = Cherche(nom, CleVariable(nom));
    if (i < 0)
        return QString();
    const QString &ligne = m_lignes.at(i);
    const qsizetype egal = ligne.indexOf(QLatin1Char('='));
    // Cuts at the first '=', so a value that holds one itself comes back whole: "A=b=c" gives
    // "b=c".
    return egal < 0 ? QString() : ligne.mid(egal + 1);
}

namespace VariablesOutils {

void Pose(TListeVariables &variables, const QString &nom, const QString &valeur)
{
    variables.Pose(nom, valeur);
}

QString Lit(const TListeVariables &variables, const QString &nom)
{
    return variables.Lit(nom);
}

void Prolonge(TListeVariables &variables, const QString &nom, const QString &suite)
{
    // An unset name reads as empty, so the first call creates the variable; if the suffix is empty
    // too, nothing is created.
    variables.Pose(nom, variables.Lit(nom) + suite);
}

void Pose(QStringList &variables, const QString &nom, const QString &valeur)
{
    SetReportField(variables, nom, valeur);
}

QString Lit(const QStringList &variables, const QString &nom)
{
    return ReportFieldValue(variables, nom);
}

void Prolonge(QStringList &variables, const QString &nom, const QString &suite)
{
    Pose(variables, nom, Lit(variables, nom) + suite);
}

// 12.0 gives "12" through the integer path, 12.5 goes to the general format with 15 digits. The
// 1e15 bound keeps the cast well inside the range of qint64.
QString Nombre(double valeur)
{
    // Whole numbers (maxima, hours, counts) need no general format.
    if (valeur == std::trunc(valeur) && std::fabs(valeur) < 1e15)
        return QString::number(static_cast<qint64>(valeur));
    return EvalNumbers::FormatGeneral(valeur, 15);
}

QString NombreOuVide(double valeur)
{
    return valeur == 0 ? QString() : Nombre(valeur);
}

QString Maximum(double valeur)
{
    return QLatin1Char('/') + Nombre(valeur);
}

QString Pourcentage(double valeur)
{
    return EvalNumbers::FormatGeneral(valeur, 3) + QLatin1Char('%');
}

QString PourcentageLarge(double valeur)
{
    return EvalNumbers::FormatGeneral(valeur, 3, 3) + QLatin1Char('%');
}

QString EntreeDatee(TDateTime date, const QString &texte)
{
    return FormatDateLong(date) + QStringLiteral(" : ") + texte + QStringLiteral("\r\n\r\n");
}

QString LigneRemarque(const TBulletinEleveMatiere *ligne)
{
    const TMatiereClasse *mc = ligne->MatiereClasse;
    // Without a class subject or subject the label is empty, but the " : " and the line end still
    // come.
    const QString libelle = mc && mc->Matiere ? mc->Matiere->LIBELLE_OFFICIEL : QString();
    return libelle + QStringLiteral(" : ") + ligne->GetRemarques() + QLatin1Char('\n');
}

bool EstBlanc(const QString &texte)
{
    return texte.trimmed().isEmpty();
}

int NumeroModele(const TBulletinEleve *bulletin)
{
    const TModeleBulletin *m = bulletin ? bulletin->GetModeleBulletin() : nullptr;
    return m ? m->Id : 0;
}

int TypeCalcul(const TBulletinEleve *bulletin)
{
    const TModeleBulletin *m = bulletin ? bulletin->GetModeleBulletin() : nullptr;
    return m ? m->TYPE_TOTAL : 0;
}

int TypeMatiereClasse(const TBulletinEleveMatiere *ligne)
{
    return ligne->MatiereClasse ? ligne->MatiereClasse->TYPE_MATIERE : -1;
}

int TypeMatiere(const TBulletinEleveMatiere *ligne)
{
    return ligne->MatiereClasse && ligne->MatiereClasse->Matiere ? ligne->MatiereClasse->Matiere->TYPE_MATIERE : -1;
}

int MatiereId(const TBulletinEleveMatiere *ligne)
{
    return ligne->MatiereClasse && ligne->MatiereClasse->Matiere ? ligne->MatiereClasse->Matiere->Id : -1;
}

bool MatiereImprimee(const TBulletinEleveMatiere *ligne)
{
    // A line without a subject has type -1 and therefore counts as printed.
    const int type = TypeMatiere(ligne);
    return type != 10 && type != 12;
}

QString Cote(const TBulletinEleveMatiere *ligne)
{
    QString texte;
    ligne->GetCoteFormatee(texte);
    return texte;
}

QString Professeurs(const TBulletinEleveMatiere *ligne)
{
    QList<TProfesseur *> liste;
    ligne->ListeProfesseurs(liste);
    QStringList noms;
    for (const TProfesseur *p : liste)
        if (p)
            noms << p->GetDisplayName();
    // The text from GetProfesseurs serves only when the list yields no teacher at all; otherwise
    // the display names are joined, as in "A/B".
    if (noms.isEmpty()) {
        QString texte;
        ligne->GetProfesseurs(texte);
        return texte;
    }
    return noms.join(QLatin1Char('/'));
}

bool AnneePassee(const TEleve *eleve)
{
    return eleve && eleve->Ecole && eleve->Ecole->AnneePassee;
}

int NiveauClasse(const TEleve *eleve)
{
    return eleve && eleve->Classe ? eleve->Classe->Niveau : 0;
}

TAbsences *Absences(TEleve *eleve)
{
    return eleve && eleve->Ecole ? eleve->GetAbsences() : nullptr;
}

namespace {
TEleve *EleveAnneePrecedente(TEleve *eleve)
{
    // The pupil is looked up by ELEVE_ID in the earlier year, so the result is another TEleve
    // object, or null if he was not there.
    if (!eleve || !eleve->Ecole)
        return nullptr;
    TEcole *annee = eleve->Ecole->GetEcolePrecedente();
    return annee ? annee->GetEleveById(eleve->ELEVE_ID) : nullptr;
}
} // namespace

TAbsences *AbsencesAnneePrecedente(TEleve *eleve)
{
    TEleve *avant = EleveAnneePrecedente(eleve);
    return avant ? avant->GetAbsences() : nullptr;
}

void LibereAbsences(TEleve *eleve)
{
    if (!eleve)
        return;
    eleve->ReleaseAbsences();
    // Only a year already read: releasing must not read one.
    if (eleve->Ecole && eleve->Ecole->EcolePrecedente)
        if (TEleve *avant = eleve->Ecole->EcolePrecedente->GetEleveById(eleve->ELEVE_ID))
            avant->ReleaseAbsences();
}

void PrechargeAbsencesCarte(TAbsences *absences, TBulletinEleve *bulletin)
{
    TBulletinElevePeriodes *periodes = bulletin->GetPeriodes();
    TDateTime debut, fin;
    for (int i = 0; i < periodes->Count(); ++i) {
        const TBulletinElevePeriode *p = periodes->GetItem(i);
        const TDateTime d = p->GetDateDebut();
        const TDateTime f = p->GetDateFin();
        // The span runs from the earliest start to the latest end. A zero start date is passed
        // over, or it would become the minimum and stretch the read back to the calendar's origin.
        if (d.Value() != 0 && (debut.Value() == 0 || d < debut))
            debut = d;
        if (f > fin)
            fin = f;
    }
    // With no dated start, or an end before it, nothing is read ahead.
    if (debut.Value() != 0 && fin >= debut)
        absences->ExtendRange(debut, fin);
}

} // namespace VariablesOutils
