/*
 * Gathers the pupils, results and staff of a class from the database, turns them into report data
 * and queues the printable certificates, procès-verbaux, lists and annexes.
 * DonneesClasseCertificat and ContexteDocumentsCertificats fill plain structures; the Arbre
 * functions turn these into named fields without reading the database; ConstruitDocumentCertificat
 * chooses among them by document number and stores the outcome in a TDocumentsCertificats. Field
 * names are the link between data and templates, so a name changed on one side must change on the
 * other. Problems travel back as Messages, and the Arrete flag tells that a document was stopped.
 */
#include "internships/DocumentsCertificats.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/DateRoutines.h"
#include "core/base/TextRoutines.h"
#include "core/GridCodes.h"
#include "documents/DocumentLayout.h"
#include "documents/ReportFields.h"
#include "internships/DocumentsDiplomes.h"
#include "internships/Class_Jurys.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/Class_EvaluationsPVE.h"
#include "model/school/Classe_Implantation.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "model/student/EcritureEleve.h"
#include "platform/TQuery.h"
#include "platform/report/TemplateJson.h"

#include <QJsonArray>
#include <QHash>
#include <QMap>
#include <QSet>

#include <algorithm>

namespace {

// Adds a field to a list in which the name is not present yet. TNoeudCertificat::Pose goes through
// SetReportField instead, because a node's field may be given a second value.
void Pose(QStringList &v, const QString &nom, const QString &valeur)
{
    AddReportField(v, nom, valeur);
}

// Takes the calendar year in which the school year starts: 2024 gives "2024-2025".
QString AnneeScolaire(int annee)
{
    return QString::number(annee) + QLatin1Char('-') + QString::number(annee + 1);
}

// For an undated document the field is still posed, with an empty text, so the template keeps its
// place for it.
QString DateDocument(const TContexteDocumentsCertificats &c)
{
    return c.Datee ? FormatDateLong(c.DateDocument) : QString();
}

// The settings hold the street and number in one text.
QString AdresseEcole(const TContexteDocumentsCertificats &c)
{
    // ContexteDocumentsCertificats leaves NumeroEcole empty, and the trim then removes the joining
    // space.
    return QString(c.RueEcole + QLatin1Char(' ') + c.NumeroEcole).trimmed();
}

// The country follows in brackets for a birth abroad when it is known. DonneesClasseCertificat
// stores the country code as PaysNaissance, so this gives a text such as "Paris (FR)" unless the
// caller has put a name there.
QString LieuNaissanceComplet(const TEleveCertificat &e)
{
    if (e.NeEnBelgique || e.PaysNaissance.trimmed().isEmpty())
        return e.LieuNaissance;
    return e.LieuNaissance + QStringLiteral(" (") + e.PaysNaissance + QLatin1Char(')');
}

// The pupil line shared by both kinds of procès-verbal. The country is already part of
// LieuNaissance here, whereas ArbreListe gives the short place and the complete one as two fields.
QStringList LigneEleve(const TEleveCertificat &e)
{
    QStringList l;
    Pose(l, QStringLiteral("Nom"), e.Nom);
    Pose(l, QStringLiteral("Prenom"), e.Prenom);
    Pose(l, QStringLiteral("LieuNaissance"), LieuNaissanceComplet(e));
    Pose(l, QStringLiteral("DateNaissance"), FormatDateLong(e.DateNaissance));
    Pose(l, QStringLiteral("Sexe"), e.Sexe);
    return l;
}

// Fills an empty section so that it prints NEANT. It counts as a line itself, so the caller tests
// LineCount before adding it.
QStringList LigneNeant()
{
    return {QStringLiteral("Nom=NEANT")};
}

// Sites are detailed only where the setting asks and the class has one; the
// procès-verbaux leave out the main site "A".
void PoseImplantation(QStringList &v, const TContexteDocumentsCertificats &c, const TClasseCertificat &classe,
                      bool siteA)
{
    // With siteA false, a class on site "A" or "a" gets ShowDetailImplantation "0" and none of the
    // site fields. The flag is posed in both cases, so a template can test it without knowing
    // whether the other fields exist.
    const bool detail = c.DetailImplantations && classe.AImplantation &&
                        (siteA || classe.Implantation.Code.compare(QStringLiteral("A"), Qt::CaseInsensitive) != 0);
    Pose(v, QStringLiteral("ShowDetailImplantation"), detail ? QStringLiteral("1") : QStringLiteral("0"));
    if (!detail)
        return;
    Pose(v, QStringLiteral("NomImplantationFull"), classe.Implantation.NomFull);
    Pose(v, QStringLiteral("AdresseImplantation"), classe.Implantation.Adresse);
    Pose(v, QStringLiteral("CPEImplantation"), classe.Implantation.CP);
    Pose(v, QStringLiteral("LocaliteImplantation"), classe.Implantation.Localite);
}

// Heading common to ArbrePVClasse and ArbrePVQualification. Orientation is not set here, because
// the second adds the sub-class to it. A new heading field belongs here when both documents need
// it.
void EnTetePV(QStringList &v, const TContexteDocumentsCertificats &c, const TClasseCertificat &classe)
{
    Pose(v, QStringLiteral("NomEcoleFull"), c.NomEcoleFull);
    Pose(v, QStringLiteral("NumFase"), c.NumFase);
    Pose(v, QStringLiteral("AdresseEcole"), AdresseEcole(c));
    Pose(v, QStringLiteral("CPEcole"), c.CPEcole);
    Pose(v, QStringLiteral("LocaliteEcole"), c.LocaliteEcole);
    Pose(v, QStringLiteral("AnneeScolaire"), AnneeScolaire(c.AnneeScolaire));
    Pose(v, QStringLiteral("Session"), TexteSessionPV(c.Session));
    Pose(v, QStringLiteral("TypeEnseignement"), classe.TypeEnseignementLibelle);
    Pose(v, QStringLiteral("AnneeEtudeLettre"), classe.NiveauLettre);
    Pose(v, QStringLiteral("DateFinAnnee"), FormatDateLong(c.FinAnnee));
    Pose(v, QStringLiteral("SexePresident"), SexePresident(c.CivilitePresident));
    Pose(v, QStringLiteral("NomPresident"), c.NomPresident + QLatin1Char(' ') + c.PrenomPresident);
    Pose(v, QStringLiteral("FonctionPresident"), c.FonctionPresident);
    PoseImplantation(v, c, classe, false);
    // Civility 1 selects the feminine article, by the same test as in SexePresident, so article
    // and title agree.
    Pose(v, QStringLiteral("ArtSex"), c.CivilitePresident == 1 ? QStringLiteral("La") : QStringLiteral("Le"));
    Pose(v, QStringLiteral("DateDocument"), DateDocument(c));
    Pose(v, QStringLiteral("TypeSession"), QString::number(c.Session));
    Pose(v, QStringLiteral("Article58"), QStringLiteral("0"));
}

// The result code is set at creation, so a node left without pupils still tells the template which
// result it stands for.
TReportDataNode Noeud(const QString &typeReussite)
{
    TReportDataNode n;
    Pose(n.Values, QStringLiteral("TypeReussite"), typeReussite);
    return n;
}

// The procès-verbaux' node of a result: "1" success, "2" postponed, "3" refused.
int NoeudResultatPV(int resultat)
{
    // The value returned is an index into the three nodes of ArbrePVClasse: stored result 3 gives
    // index 1, whose node prints as "2". Results without a case, such as 0 or 2, give -1 and the
    // pupil is left out.
    switch (resultat) {
    case 1: return 0;
    case 3: return 1;
    case 4: return 2;
    default: return -1;
    }
}

// The same mapping as NoeudResultatPV, as text for the annex heading: stored 3 becomes "2" and
// stored 4 becomes "3". Section 2 of document 4 asks for result 2 and so gets an empty text.
QString TypeReussiteAnnexe(int resultat)
{
    switch (resultat) {
    case 1: return QStringLiteral("1");
    case 3: return QStringLiteral("2");
    case 4: return QStringLiteral("3");
    default: return QString();
    }
}

// Result and session must both match. DebutNumerotationAnnexe calls it with session 1 and
// ArbreAnnexe with the current session, which keeps the two counts comparable.
bool DiplomeDeSession(const TEleveCertificat &e, int session, int resultat)
{
    return e.Resultat == resultat && e.SessionDiplome == session;
}

} // namespace

// ---------------------------------------------------------------- texts

QString TexteSessionPV(int session)
{
    // Any value other than 2 reads as the first session, an unset 0 included.
    return session == 2 ? QStringLiteral("2ème Session") : QStringLiteral("1ère Session");
}

// Code 1 gives the feminine form and any other value, 0 included, the masculine. VariablesAnnexeA
// uses the same text.
QString SexePresident(int civilite)
{
    return civilite == 1 ? QStringLiteral("La présidente") : QStringLiteral("Le président");
}

// 1 gives "1ère", 6 gives "6e".
QString NiveauCourt(int niveau)
{
    return niveau == 1 ? QStringLiteral("1ère") : QString::number(niveau) + QLatin1Char('e');
}

// Types 3 and 4 share one adjective. Type 5 has none and falls to the empty default, like an
// unknown type.
QString TypeEnseignementCourt(int type)
{
    switch (type) {
    case 1: return QStringLiteral("général");
    case 2: return QStringLiteral("professionnel");
    case 3:
    case 4: return QStringLiteral("technique");
    default: return QString();
    }
}

QString TypeEnseignementGroupe(int groupe)
{
    return groupe == 5 ? QString() : TypeEnseignementCourt(groupe);
}

// A group number equals the teaching type it holds, except that group 3 also takes in type 4. That
// is why ConstruitDocumentCertificat loops over 1, 2, 3 and 5 and has no group 4: such a group
// would count the type 4 classes twice.
bool DansGroupeAnnexe(int groupe, int typeEnseignement)
{
    if (groupe == 3)
        return typeEnseignement == 3 || typeEnseignement == 4;
    return typeEnseignement == groupe;
}

QString TNoeudCertificat::Valeur(const QString &nom) const
{
    return ReportFieldValue(Variables, nom);
}

// Setting a name again is meant to give the field its new value. PoseEcoleEtSite counts on this
// when it puts the head-office school in place of the school.
void TNoeudCertificat::Pose(const QString &nom, const QString &valeur)
{
    SetReportField(Variables, nom, valeur);
}

// ---------------------------------------------------------------- procès-verbaux

TReportDataTree ArbrePVClasse(const TContexteDocumentsCertificats &c, const TClasseCertificat &classe)
{
    TReportDataTree t;
    EnTetePV(t.Variables, c, classe);
    Pose(t.Variables, QStringLiteral("AnneeScolaireFull"),
         QString::number(c.AnneeScolaire) + QStringLiteral(" - ") + QString::number(c.AnneeScolaire + 1));
    Pose(t.Variables, QStringLiteral("Orientation"), classe.Orientation);
    // The three nodes are made beforehand and added in a fixed order even when empty, so the
    // template receives sections 1, 2 and 3 whatever the results are. No NEANT line is put in,
    // unlike in ArbrePVQualification.
    TReportDataNode noeuds[3] = {Noeud(QStringLiteral("1")), Noeud(QStringLiteral("2")), Noeud(QStringLiteral("3"))};
    for (const TEleveCertificat &e : classe.Eleves) {
        // A pupil belongs to the session recorded with the diploma. One who succeeded in session 1
        // is absent from the session 2 document, and one without a diploma keeps session 0 and
        // appears in neither.
        if (e.SortiAvantFin || e.SessionDiplome != c.Session)
            continue;
        const int n = NoeudResultatPV(e.Resultat);
        if (n >= 0)
            noeuds[n].AddLigne(LigneEleve(e));
    }
    for (const TReportDataNode &n : noeuds)
        t.AddNode(n);
    return t;
}

// Distinct sub-class codes of the jury members, sorted; members without a code add nothing.
// ConstruitDocumentCertificat splits the document when at least two codes come back. With one or
// none, the whole class goes into a single document.
QStringList SousClassesJury(const TClasseCertificat &classe)
{
    QStringList s;
    for (const TMembreJuryCertificat &m : classe.Jury)
        if (!m.SousClasse.isEmpty() && !s.contains(m.SousClasse))
            s.append(m.SousClasse);
    s.sort();
    return s;
}

// An empty sousClasse stands for the whole class. Otherwise jury and pupils are both narrowed to
// that code, so a pupil must carry the very same code to be printed in the split document.
TReportDataTree ArbrePVQualification(const TContexteDocumentsCertificats &c, const TClasseCertificat &classe,
                                     const QString &sousClasse)
{
    TReportDataTree t;
    EnTetePV(t.Variables, c, classe);
    Pose(t.Variables, QStringLiteral("Orientation"),
         sousClasse.isEmpty() ? classe.Orientation
                              : classe.Orientation + QStringLiteral(" (sous-classe ") + sousClasse + QLatin1Char(')'));
    QString jury;
    // Two line breaks follow each name, the last one included, which leaves a blank line between
    // members.
    for (const TMembreJuryCertificat &m : classe.Jury)
        if (sousClasse.isEmpty() || m.SousClasse == sousClasse)
            jury += m.Nom + QLatin1Char(' ') + m.Prenom + QStringLiteral("\r\n\r\n");
    Pose(t.Variables, QStringLiteral("ListeJury"), jury);
    Pose(t.Variables, QStringLiteral("ApprobationJury"), FormatDateLong(classe.ApprobationJury));

    TReportDataNode reussis = Noeud(QStringLiteral("1"));
    TReportDataNode ajournes = Noeud(QStringLiteral("2"));
    TReportDataNode refuses = Noeud(QStringLiteral("3"));
    // Pupils who succeeded and have DemandeRecouvrement set go here instead of into node "1". Node
    // "1" can therefore print NEANT while this one has lines.
    TReportDataNode recouvrement = Noeud(QStringLiteral("1B"));
    for (const TEleveCertificat &e : classe.Eleves) {
        if (e.SortiAvantFin || e.SessionDiplome != c.Session)
            continue;
        if (!sousClasse.isEmpty() && e.SousClasse != sousClasse)
            continue;
        if (e.Resultat == 1)
            (e.DemandeRecouvrement ? recouvrement : reussis).AddLigne(LigneEleve(e));
        else if (e.Resultat == 3)
            ajournes.AddLigne(LigneEleve(e));
        else if (e.Resultat == 4)
            refuses.AddLigne(LigneEleve(e));
    }
    // Nodes are added in the order success, postponed, refused, recovery. Success is present in
    // either session, postponed belongs to the first session, and recovery appears when it has a
    // pupil.
    const bool session2 = c.Session == 2;
    if (reussis.LineCount() == 0)
        reussis.AddLigne(LigneNeant());
    t.AddNode(reussis);
    if (!session2) {
        if (ajournes.LineCount() == 0)
            ajournes.AddLigne(LigneNeant());
        t.AddNode(ajournes);
    }
    // Recoveries without any refusal print as "1C" in the first session.
    if (!session2 && refuses.LineCount() == 0 && recouvrement.LineCount() > 0)
        SetReportField(recouvrement.Values, QStringLiteral("TypeReussite"), QStringLiteral("1C"));
    // An empty refusal section prints NEANT in the second session and is left out in the first.
    // With one recovery, no other pupil and no refusal, session 1 gives nodes "1", "2" and "1C",
    // while session 2 gives "1", "3" and "1B".
    if (refuses.LineCount() == 0 && session2)
        refuses.AddLigne(LigneNeant());
    if (refuses.LineCount() > 0)
        t.AddNode(refuses);
    if (recouvrement.LineCount() > 0)
        t.AddNode(recouvrement);
    return t;
}

// ---------------------------------------------------------------- lists

TReportDataTree ArbreListe(const TContexteDocumentsCertificats &c, const QList<TClasseCertificat> &classes,
                           int document)
{
    TReportDataTree t;
    Pose(t.Variables, QStringLiteral("NomEcoleFull"), c.NomEcoleFull);
    Pose(t.Variables, QStringLiteral("DateJourCourt"), FormatDateShortYY(c.Aujourdhui));
    // Documents 2 and 14 share one tree. Document 34 adds the fields DateResultat and Resultat,
    // and it filters the pupils by the year of their last qualification.
    const bool resultats = document == 34;
    for (const TClasseCertificat &classe : classes) {
        TReportDataNode n;
        // A reference into the node, not a copy: TotalDetail is posed through it after the pupils
        // have been added, and the node must not be handed to the tree before that.
        QStringList &v = n.Values;
        Pose(v, QStringLiteral("Orientation"), classe.Orientation);
        Pose(v, QStringLiteral("Niveau"), NiveauCourt(classe.Niveau));
        Pose(v, QStringLiteral("NiveauTexte"), classe.NiveauLettre);
        Pose(v, QStringLiteral("CPEcole"), c.CPEcole);
        Pose(v, QStringLiteral("LocaliteEcole"), c.LocaliteEcole);
        Pose(v, QStringLiteral("DateFinAnnee"), FormatDateLong(c.FinAnnee));
        // The end of a sentence begun in the template. Year 7 closes it with a full stop, while
        // the other years add the clause about the whole length of the studies.
        Pose(v, QStringLiteral("PendantDuree"), classe.Niveau == 7
                                                    ? QStringLiteral(".")
                                                    : QStringLiteral(" pendant toute la durée des études."));
        Pose(v, QStringLiteral("DateDocument"), DateDocument(c));
        Pose(v, QStringLiteral("NomDir"), c.NomDir);
        Pose(v, QStringLiteral("PrenomDir"), c.PrenomDir);
        Pose(v, QStringLiteral("SexeDir"), c.DirFemme ? QStringLiteral("F") : QStringLiteral("M"));
        Pose(v, QStringLiteral("AdresseEcole"), AdresseEcole(c));
        Pose(v, QStringLiteral("TypeEnseignement"), classe.TypeEnseignementMasculin);
        Pose(v, QStringLiteral("TypeEnseignementUpper"), UpperCaseAccented(classe.TypeEnseignementMasculin));
        Pose(v, QStringLiteral("TypeAnnee"), classe.TypeEnseignementFeminin);
        Pose(v, QStringLiteral("DateDebutAnnee"), FormatDateLong(c.DebutAnnee));
        Pose(v, QStringLiteral("DateJour"), FormatDateShort(c.Aujourdhui));
        Pose(v, QStringLiteral("AnneeScolaire"), AnneeScolaire(c.AnneeScolaire));
        Pose(v, QStringLiteral("FonctionDir"), c.FonctionDir);
        Pose(v, QStringLiteral("LibImplantation"), classe.LibImplantation);
        // The date is June of the calendar year in which the school year ends: 2024 gives "JUIN
        // 2025".
        if (resultats)
            Pose(v, QStringLiteral("DateResultat"), QStringLiteral("JUIN ") + QString::number(c.AnneeScolaire + 1));
        for (const TEleveCertificat &e : classe.Eleves) {
            if (!e.Present())
                continue;
            QString resultat;
            if (resultats) {
                // A last qualification from another year takes the pupil off the list. One from
                // this year whose result is neither 1 nor 4 stays on it, with an empty Resultat.
                if (e.AnneeDerniereQualification != c.AnneeScolaire)
                    continue;
                if (e.ResultatDerniereQualification == 1)
                    resultat = QStringLiteral("Obtient le certificat de qualification");
                else if (e.ResultatDerniereQualification == 4)
                    resultat = QStringLiteral("N'obtient pas le certificat de qualification");
            }
            QStringList l;
            Pose(l, QStringLiteral("Nom"), e.Nom);
            Pose(l, QStringLiteral("Prenom"), e.Prenom);
            Pose(l, QStringLiteral("Matricule"), e.Matricule);
            Pose(l, QStringLiteral("DateNaissance"), FormatDateLong(e.DateNaissance));
            Pose(l, QStringLiteral("LieuNaissance"), e.LieuNaissance);
            Pose(l, QStringLiteral("LieuNaissanceComplet"), LieuNaissanceComplet(e));
            Pose(l, QStringLiteral("PaysNaissance"), e.PaysNaissance);
            Pose(l, QStringLiteral("DateNaissanceTresCourt"), FormatDateShortYY(e.DateNaissance));
            const QString jourMois = FormatDayMonthLong(e.DateNaissance);
            // Pads a one-digit day. In "5 mars" the first space is at position 1, so it becomes
            // "05 mars"; in "15 mars" it is at position 2 and the text stays as it is. A zero date
            // gives an empty text here and for the year.
            Pose(l, QStringLiteral("JourMoisNaissance"),
                 e.DateNaissance.IsZero() ? QString() : (jourMois.indexOf(u' ') == 1 ? QStringLiteral("0") : QString()) + jourMois);
            Pose(l, QStringLiteral("AnneeNaissance"),
                 e.DateNaissance.IsZero() ? QString() : QString::number(e.DateNaissance.Year()));
            Pose(l, QStringLiteral("Sexe"), e.Sexe);
            Pose(l, QStringLiteral("SubdivisionEleve"), e.Subdivision);
            Pose(l, QStringLiteral("TypeEnseignementCourt"), TypeEnseignementCourt(classe.TypeEnseignement));
            if (resultats)
                Pose(l, QStringLiteral("Resultat"), resultat);
            n.AddLigne(l);
        }
        // Counts the lines really added, so pupils skipped above are not in it. A class without
        // any line still gets its node, with a total of 0.
        Pose(v, QStringLiteral("TotalDetail"), QString::number(n.LineCount()));
        t.AddNode(n);
    }
    return t;
}

// ---------------------------------------------------------------- annexes

int DebutNumerotationAnnexe(const TContexteDocumentsCertificats &c, const QList<TClasseCertificat> &classes,
                            int groupe, int resultat)
{
    // Second-session numbers go on from the first session. If 12 pupils of the group had this
    // result in session 1, the value is 12 and the first line of session 2 prints 13. The filter
    // has to stay the same as in ArbreAnnexe, or numbers would overlap or leave a gap.
    if (c.Session != 2)
        return 0;
    int n = 0;
    for (const TClasseCertificat &classe : classes) {
        if (!DansGroupeAnnexe(groupe, classe.TypeEnseignement))
            continue;
        for (const TEleveCertificat &e : classe.Eleves)
            if (e.Present() && DiplomeDeSession(e, 1, resultat))
                ++n;
    }
    return n;
}

// numero comes in as the last number already used and goes out as the last one given. It is raised
// before printing, so a start of 0 prints 1 first, and the count runs on from class to class
// within the annex.
TReportDataTree ArbreAnnexe(const TContexteDocumentsCertificats &c, const QList<TClasseCertificat> &classes,
                            int groupe, int resultat, int &numero)
{
    TReportDataTree t;
    QStringList &v = t.Variables;
    Pose(v, QStringLiteral("NomEcoleFull"), c.NomEcoleFull);
    Pose(v, QStringLiteral("AdresseEcole"), AdresseEcole(c));
    Pose(v, QStringLiteral("CPEcole"), c.CPEcole);
    Pose(v, QStringLiteral("LocaliteEcole"), c.LocaliteEcole);
    Pose(v, QStringLiteral("AnneeScolaire"), AnneeScolaire(c.AnneeScolaire));
    Pose(v, QStringLiteral("Session"), TexteSessionPV(c.Session));
    Pose(v, QStringLiteral("TypeEnseignement"), TypeEnseignementGroupe(groupe));
    Pose(v, QStringLiteral("DateFinAnnee"), FormatDateLong(c.FinAnnee));
    Pose(v, QStringLiteral("DateDocument"), DateDocument(c));
    Pose(v, QStringLiteral("TypeSession"), QString::number(c.Session));
    Pose(v, QStringLiteral("NomDir"), c.NomDir);
    Pose(v, QStringLiteral("PrenomDir"), c.PrenomDir);
    Pose(v, QStringLiteral("FonctionDir"), c.FonctionDir);
    Pose(v, QStringLiteral("TypeReussite"), TypeReussiteAnnexe(resultat));
    for (const TClasseCertificat &classe : classes) {
        if (!DansGroupeAnnexe(groupe, classe.TypeEnseignement))
            continue;
        TReportDataNode n;
        // Group 3 alone has its orientation preceded by the word "Qualification", as the group's
        // adjective in the heading does not say it.
        Pose(n.Values, QStringLiteral("Orientation"),
             groupe == 3 ? QStringLiteral("Qualification ") + classe.Orientation : classe.Orientation);
        for (const TEleveCertificat &e : classe.Eleves) {
            if (!e.Present() || !DiplomeDeSession(e, c.Session, resultat))
                continue;
            QStringList l;
            Pose(l, QStringLiteral("Nom"), e.Nom);
            Pose(l, QStringLiteral("Prenom"), e.Prenom);
            Pose(l, QStringLiteral("LieuNaissance"), e.LieuNaissance);
            Pose(l, QStringLiteral("DateNaissanceTresCourt"), FormatDateShortYY(e.DateNaissance));
            Pose(l, QStringLiteral("Sexe"), e.Sexe);
            Pose(l, QStringLiteral("Num"), QString::number(++numero));
            n.AddLigne(l);
        }
        // A class without a matching pupil is dropped, so no heading prints above an empty table.
        // ArbreListe, by contrast, keeps such a class.
        if (n.LineCount() > 0)
            t.AddNode(n);
    }
    return t;
}

// Lists the teachers of the group's classes once each, in sorted order. The names are put in upper
// case before the duplicate test, so two spellings that differ in case alone count as one teacher.
TReportDataTree ArbreProfesseursAnnexe(const TContexteDocumentsCertificats &c,
                                       const QList<TClasseCertificat> &classes, int groupe)
{
    TReportDataTree t;
    QStringList &v = t.Variables;
    Pose(v, QStringLiteral("LocaliteEcole"), c.LocaliteEcole);
    Pose(v, QStringLiteral("DateFinAnnee"), FormatDateLong(c.FinAnnee));
    Pose(v, QStringLiteral("NomDir"), c.NomDir);
    Pose(v, QStringLiteral("PrenomDir"), c.PrenomDir);
    Pose(v, QStringLiteral("SexeDir"), c.DirFemme ? QStringLiteral("F") : QStringLiteral("M"));
    Pose(v, QStringLiteral("DateDocument"), DateDocument(c));
    QStringList noms;
    for (const TClasseCertificat &classe : classes) {
        if (!DansGroupeAnnexe(groupe, classe.TypeEnseignement))
            continue;
        for (const QString &p : classe.Professeurs) {
            const QString nom = UpperCaseAccented(p);
            if (!noms.contains(nom))
                noms.append(nom);
        }
    }
    noms.sort();
    // Two names share a node. Five names give three nodes, and the last one has no NomProf2 field.
    for (int i = 0; i < noms.size(); i += 2) {
        TReportDataNode n;
        Pose(n.Values, QStringLiteral("NomProf"), noms.at(i));
        if (i + 1 < noms.size())
            Pose(n.Values, QStringLiteral("NomProf2"), noms.at(i + 1));
        t.AddNode(n);
    }
    return t;
}

// ---------------------------------------------------------------- annex A

namespace {

// Works out the check boxes of annex A from the teaching type. The eight fields are posed as "1"
// or "0", so the template finds a value for each box; a type without a case leaves them at "0".
// Type 2, for instance, ticks CbOrdinaire, CbProfessionnel and CbQualification.
void CasesTypeEnseignement(TNoeudCertificat &n, const TClasseCertificat &classe)
{
    bool ordinaire = false, alternance = false, general = false, technique = false, artistique = false,
         professionnel = false, transition = false, qualification = false;
    switch (classe.TypeEnseignement) {
    case 1:
        ordinaire = transition = true;
        (classe.SectionTechnique ? technique : general) = true;
        break;
    case 2: ordinaire = professionnel = qualification = true; break;
    case 3: ordinaire = technique = qualification = true; break;
    case 5: alternance = true; break;
    default: break;
    }
    const auto b = [](bool x) { return x ? QStringLiteral("1") : QStringLiteral("0"); };
    AddReportField(n.Variables, QStringLiteral("CbOrdinaire"), b(ordinaire));
    AddReportField(n.Variables, QStringLiteral("CbAlternance"), b(alternance));
    AddReportField(n.Variables, QStringLiteral("CbGeneral"), b(general));
    AddReportField(n.Variables, QStringLiteral("CbTechnique"), b(technique));
    AddReportField(n.Variables, QStringLiteral("CbArtistique"), b(artistique));
    AddReportField(n.Variables, QStringLiteral("CbProfessionnel"), b(professionnel));
    AddReportField(n.Variables, QStringLiteral("CbTransition"), b(transition));
    AddReportField(n.Variables, QStringLiteral("CbQualification"), b(qualification));
}

// The caller passes its success flag as numero, so a pupil who is refused gets no NumCESS field
// even if a number is stored.
TNoeudCertificat NoeudEleveAnnexeA(const TEleveCertificat &e, bool numero)
{
    TNoeudCertificat n;
    n.Libelle = e.Nom;
    AddReportField(n.Variables, QStringLiteral("Nom"), e.Nom);
    AddReportField(n.Variables, QStringLiteral("Prenom"), e.Prenom);
    AddReportField(n.Variables, QStringLiteral("Sexe"), e.Sexe);
    AddReportField(n.Variables, QStringLiteral("LieuNaissance"), e.LieuNaissance);
    AddReportField(n.Variables, QStringLiteral("DateNaissance"), FormatDateShort(e.DateNaissance));
    if (numero)
        AddReportField(n.Variables, QStringLiteral("NumCESS"), e.Numero);
    return n;
}

// Takes the place of a pupil in an empty part. It carries Nom alone, so the other pupil fields
// have no value on that line.
TNoeudCertificat NoeudNeant()
{
    TNoeudCertificat n;
    n.Libelle = QStringLiteral("Neant");
    AddReportField(n.Variables, QStringLiteral("Nom"), QStringLiteral("NEANT"));
    return n;
}

} // namespace

std::vector<TNoeudCertificat> ArbreAnnexeA(const TContexteDocumentsCertificats &c,
                                           const QList<TClasseCertificat> &classes)
{
    // The class in which each key occurs first gives the group its pupils.
    QMap<QString, int> classeDeCle;
    // Pupils who are not present or have DispenseCG set are ignored, so a key held by such pupils
    // alone makes no group. The same two tests are repeated when the parts are filled and should
    // stay in step.
    for (int i = 0; i < classes.size(); ++i)
        for (const TEleveCertificat &e : classes.at(i).Eleves)
            if (e.Present() && !e.DispenseCG && !classeDeCle.contains(e.CleAnnexe))
                classeDeCle.insert(e.CleAnnexe, i);

    std::vector<TNoeudCertificat> noeuds;
    // A QMap runs through its keys in sorted order, so the groups print in key order and not in
    // the order of the classes.
    for (auto it = classeDeCle.cbegin(); it != classeDeCle.cend(); ++it) {
        const TClasseCertificat &classe = classes.at(it.value());
        TNoeudCertificat groupe;
        groupe.Libelle = it.key();
        CasesTypeEnseignement(groupe, classe);
        // The class's label serves until a printed pupil brings one of his own.
        QString subdivision = classe.Orientation;
        TNoeudCertificat reussi;
        reussi.Libelle = QStringLiteral("1)Reussi");
        reussi.Pose(QStringLiteral("Partie"), QStringLiteral("Partie I"));
        reussi.Pose(QStringLiteral("Part"), QStringLiteral("1"));
        reussi.Pose(QStringLiteral("PartieSousTitre"),
                    QStringLiteral("Le Conseil de classe constitué en vue de la délivrance du certificat "
                                   "d'enseignement secondaire supérieur, après en avoir délibéré, confère le "
                                   "certificat à:"));
        TNoeudCertificat refuse;
        refuse.Libelle = QStringLiteral("2)Refuse");
        refuse.Pose(QStringLiteral("Partie"), QStringLiteral("Partie II"));
        refuse.Pose(QStringLiteral("Part"), QStringLiteral("2"));
        refuse.Pose(QStringLiteral("PartieSousTitre"),
                    QStringLiteral("Le Conseil de classe, après en avoir délibéré ne confère pas, le certificat à:"));
        for (const TEleveCertificat &e : classe.Eleves) {
            // A result of 0 means that no diploma was matched, so the pupil stands in neither
            // part.
            if (!e.Present() || e.DispenseCG || e.CleAnnexe != it.key() || e.Resultat == 0)
                continue;
            bool reussite = false, refus = false;
            if (c.Session == 1) {
                reussite = e.SessionDiplome == 1 && e.Resultat == 1;
                refus = (e.SessionDiplome == 1 && (e.Resultat == 3 || e.Resultat == 4)) || e.SessionDiplome == 2;
            } else {
                reussite = e.SessionDiplome == 2 && e.Resultat == 1;
                refus = e.SessionDiplome == 2 && (e.Resultat == 3 || e.Resultat == 4);
            }
            if (!reussite && !refus)
                continue;
            // With several labels in one group, the last printed pupil who has one decides the
            // group's title.
            if (!e.Subdivision.isEmpty())
                subdivision = e.Subdivision;
            (reussite ? reussi : refuse).Enfants.push_back(NoeudEleveAnnexeA(e, reussite));
        }
        if (reussi.Enfants.empty() && refuse.Enfants.empty())
            continue;
        groupe.Pose(QStringLiteral("Subdivision"), subdivision);
        // Counted before the NEANT nodes are put in below, so a group without success shows 0 and
        // not 1. It also has to precede the move of reussi, which gives its children away.
        AddReportField(groupe.Variables, QStringLiteral("TotCESS"), QString::number(reussi.Enfants.size()));
        groupe.Enfants.push_back(std::move(reussi));
        groupe.Enfants.push_back(std::move(refuse));
        noeuds.push_back(std::move(groupe));
    }
    // Runs after the groups have been filtered, because the test above needs empty to mean that
    // there is no pupil. Both parts then print, with NEANT where nobody is listed.
    for (TNoeudCertificat &g : noeuds)
        for (TNoeudCertificat &partie : g.Enfants)
            if (partie.Enfants.empty())
                partie.Enfants.push_back(NoeudNeant());
    return noeuds;
}

// Fields common to the whole of annex A. The names ending in Dir are filled with the president of
// the context, not with the head of the school, and street and number are separate fields here.
QStringList VariablesAnnexeA(const TContexteDocumentsCertificats &c)
{
    QStringList v;
    Pose(v, QStringLiteral("NomEcole"), c.NomEcoleFull);
    Pose(v, QStringLiteral("Session"), c.Session == 2 ? QStringLiteral("2e") : QStringLiteral("1ère"));
    Pose(v, QStringLiteral("NumFase"), c.NumFase);
    Pose(v, QStringLiteral("EcoleRue"), c.RueEcole);
    Pose(v, QStringLiteral("EcoleNumero"), c.NumeroEcole);
    Pose(v, QStringLiteral("EcoleCP"), c.CPEcole);
    Pose(v, QStringLiteral("EcoleLocalite"), c.LocaliteEcole);
    Pose(v, QStringLiteral("AnneeScolaire"), AnneeScolaire(c.AnneeScolaire));
    Pose(v, QStringLiteral("NomDir"), c.NomPresident);
    Pose(v, QStringLiteral("PrenomDir"), c.PrenomPresident);
    Pose(v, QStringLiteral("FonctionDir"), SexePresident(c.CivilitePresident));
    Pose(v, QStringLiteral("ArtDir"), SexePresident(c.CivilitePresident));
    Pose(v, QStringLiteral("NomSec"), c.NomSecretaire);
    Pose(v, QStringLiteral("PrenomSec"), c.PrenomSecretaire);
    Pose(v, QStringLiteral("FonctionSec"), c.FonctionSecretaire);
    Pose(v, QStringLiteral("ArtSec"), c.CiviliteSecretaire);
    Pose(v, QStringLiteral("DateDocument"), DateDocument(c));
    return v;
}


// ---------------------------------------------------------------- per-pupil certificates

namespace {

// A blank value leaves the field out altogether instead of posing an empty one.
void PoseSiNonVide(TNoeudCertificat &n, const QString &nom, const QString &valeur)
{
    if (!valeur.trimmed().isEmpty())
        n.Pose(nom, valeur);
}

// The school, the site, its cooperating and head-office schools: each pupil's
// own, so that two sites in one run each print theirs.
void PoseEcoleEtSite(TNoeudCertificat &n, const TContexteDocumentsCertificats &c, const TClasseCertificat &classe)
{
    // The school's own values go first. The head-office values further down use the same names and
    // are meant to replace them, so this order must be kept.
    n.Pose(QStringLiteral("NomEcoleOfficiel"), c.NomEcoleFull);
    n.Pose(QStringLiteral("AdresseEcole"), AdresseEcole(c));
    n.Pose(QStringLiteral("CodePostalEcole"), c.CPEcole);
    n.Pose(QStringLiteral("LocaliteEcole"), c.LocaliteEcole);
    n.Pose(QStringLiteral("NomDirection"), c.NomDir);
    n.Pose(QStringLiteral("PrenomDirection"), c.PrenomDir);
    // Certificates receive the head's gender as "1" or "2", while the lists and the teachers'
    // annex receive "M" or "F" under the same name. A template cannot be moved from one family to
    // the other without allowing for that.
    n.Pose(QStringLiteral("SexeDir"), c.DirFemme ? QStringLiteral("2") : QStringLiteral("1"));
    n.Pose(QStringLiteral("FonctionDir"), c.FonctionDir);
    // A class without a site gets none of the site or cooperating-school fields.
    if (!classe.AImplantation)
        return;
    const TImplantationCertificat &site = classe.Implantation;
    const auto cooperant = [&] {
        n.Pose(QStringLiteral("NomEcoleCooperant"), site.NomEcoleCooperant);
        n.Pose(QStringLiteral("NomDirectionCooperant"), site.NomDirectionCooperant);
        n.Pose(QStringLiteral("PrenomDirectionCooperant"), site.PrenomDirectionCooperant);
        n.Pose(QStringLiteral("SexeDirCooperant"),
               site.DirectionCooperantFemme ? QStringLiteral("2") : QStringLiteral("1"));
        n.Pose(QStringLiteral("AdresseEcoleCooperant"), site.AdresseCooperant);
        n.Pose(QStringLiteral("CodePostalEcoleCooperant"), site.CPCooperant);
        n.Pose(QStringLiteral("LocaliteEcoleCooperant"), site.LocaliteCooperant);
    };
    cooperant();
    n.Pose(QStringLiteral("CodeImplantation"), site.Code);
    n.Pose(QStringLiteral("AdresseImplantation"), site.Adresse);
    n.Pose(QStringLiteral("CodePostalImplantation"), site.CP);
    n.Pose(QStringLiteral("LocaliteImplantation"), site.Localite);
    // In teaching type 5, a named head-office school takes over the four fields of the school's
    // name and address. The names of the direction stay those set at the top. A blank head office
    // leaves the school's own heading.
    if (classe.TypeEnseignement == 5) {
        if (!site.NomSiegeSocial.trimmed().isEmpty()) {
            n.Pose(QStringLiteral("NomEcoleOfficiel"), site.NomSiegeSocial);
            n.Pose(QStringLiteral("AdresseEcole"), site.AdresseSiegeSocial);
            n.Pose(QStringLiteral("CodePostalEcole"), site.CPSiegeSocial);
            n.Pose(QStringLiteral("LocaliteEcole"), site.LocaliteSiegeSocial);
        }
        if (!site.NomEcoleCooperant.trimmed().isEmpty())
            cooperant();
    }
}

// Looks for the fragment inside any of the texts, ignoring case. An empty list gives false.
bool Contient(const QStringList &textes, const QString &morceau)
{
    return std::any_of(textes.cbegin(), textes.cend(),
                       [&](const QString &t) { return t.contains(morceau, Qt::CaseInsensitive); });
}

// Words the course names for option 8408 from the subjects of the class. The fragments leave out
// first letters and accented parts, so "echn" finds "Techniques" and "tariat" finds "Secrétariat".
// classe.Matieres must have been loaded, which DonneesClasseCertificat does once it has met a
// pupil with this option.
void PoseCours8408(TNoeudCertificat &n, const QStringList &matieres)
{
    const QString q = QStringLiteral("\"");
    n.Pose(QStringLiteral("LibelleCoursBureautique"),
           q + (Contient(matieres, QStringLiteral("tariat")) ? QStringLiteral("Secrétariat-Bureautique")
                                                             : QStringLiteral("Bureautique")) + q);
    const bool observation = Contient(matieres, QStringLiteral("bservation"));
    if (observation)
        n.Pose(QStringLiteral("LibelleCoursObservation"), QStringLiteral("et ") + q +
                                                               QStringLiteral("Observation et rapport") + q);
    const bool technique = Contient(matieres, QStringLiteral("echn"));
    const bool communication = Contient(matieres, QStringLiteral("munica"));
    // The separator depends on whether the observation course follows, so that the pieces read as
    // a list: Bureautique, Communication et Observation et rapport in one case, Bureautique et
    // Communication in the other. The longer name is used when both fragments are found, and also
    // when neither is.
    n.Pose(QStringLiteral("LibelleCoursCommunication"),
           (observation ? QStringLiteral(", ") : QStringLiteral(" et ")) + q +
               (technique == communication ? QStringLiteral("Techniques de la communication")
                                           : QStringLiteral("Communication")) + q);
}

} // namespace

namespace {

// Decides whether a pupil gets a certificate. ArbreCertificats and ElevesSansLibelleSixieme share
// it, so that the question about a missing label is put for pupils who come up for printing.
bool CertificatImprime(const TContexteDocumentsCertificats &c, const TClasseCertificat &classe,
                       const TEleveCertificat &e, bool inclureNonObtenus)
{
    // Leaving before the end of the year rules a pupil out, except in the two complementary kinds
    // of class. inclureNonObtenus does not lift this test.
    if (e.SortiAvantFin && !classe.ComplementaireD3 && !classe.AnneeComplementaire)
        return false;
    // Results 1, 2 and 17 count as obtained, provided that the diploma is of the session being
    // printed. inclureNonObtenus sets both conditions aside.
    const bool obtenu = (e.Resultat == 1 || e.Resultat == 2 || e.Resultat == 17) && e.SessionDiplome == c.Session;
    return inclureNonObtenus || obtenu;
}

// The same conditions decide in DonneesClasseCertificat whether the sixth-year labels are read. If
// one side changes alone, labels would be asked for but not loaded, or loaded for nothing.
bool DemandeOrientationSixieme(int type, const TClasseCertificat &classe)
{
    return type == 2 && classe.Niveau == 7 && classe.TypeEnseignement == 5;
}

} // namespace

// The numbers are those of the per-pupil cases in ConstruitDocumentCertificat and of the names in
// ModeleCertificatEleve. A new per-pupil document has to be added in all three places.
bool DocumentParEleve(int document)
{
    switch (document) {
    case 11: case 12: case 13: case 15: case 16: case 17: case 19: case 20: case 21: case 23: case 24:
    case 27: case 28: case 29: case 30: case 31: case 32: case 33:
        return true;
    default:
        return false;
    }
}

// Finds the pupils for whom the label of the sixth year is needed but blank. It returns pairs of
// class index and pupil index into the list given, which stay valid as long as that list is not
// reordered. A pair {0, 2} is the third pupil of the first class.
QList<QPair<int, int>> ElevesSansLibelleSixieme(const TContexteDocumentsCertificats &c, int document,
                                                const QList<TClasseCertificat> &classes, bool inclureNonObtenus)
{
    QList<QPair<int, int>> sans;
    if (!DocumentParEleve(document))
        return sans;
    for (int i = 0; i < classes.size(); ++i) {
        if (!DemandeOrientationSixieme(c.TypeCertificat, classes[i]))
            continue;
        for (int k = 0; k < classes[i].Eleves.size(); ++k) {
            const TEleveCertificat &e = classes[i].Eleves[k];
            if (CertificatImprime(c, classes[i], e, inclureNonObtenus) && e.OrientationEtudePrec.trimmed().isEmpty())
                sans.append({i, k});
        }
    }
    return sans;
}

QString QuestionLibelleSixieme(const TEleveCertificat &eleve)
{
    return QStringLiteral("Aucun libellé d'option n'a été trouvé pour la 6e année de l'élève ") + eleve.Nom +
           QLatin1Char(' ') + eleve.Prenom + QStringLiteral(".") + QStringLiteral("\r\n") +
           QStringLiteral("Voulez-vous en introduire un temporairement ?.");
}

// Builds one node per pupil to be printed, then the fields common to the run. A missing grid label
// adds a warning and skips that pupil alone. A missing certificate date in a complementary class
// stops everything: Arret is set and the return comes before Variables and Modele are filled, so
// the caller has to test Arret first.
TCertificatsEleves ArbreCertificats(const TContexteDocumentsCertificats &c, int document,
                                    const QList<TClasseCertificat> &classes, bool inclureNonObtenus)
{
    TCertificatsEleves r;
    const int type = c.TypeCertificat;
    for (const TClasseCertificat &classe : classes) {
        for (const TEleveCertificat &e : classe.Eleves) {
            if (!CertificatImprime(c, classe, e, inclureNonObtenus))
                continue;
            const QString nom = e.Nom + QLatin1Char(' ') + e.Prenom;
            // The label is required from year 3 up. A pupil of year 1 or 2 without one goes on to
            // be printed.
            if (classe.Niveau >= 3 && e.OrientationEtude.trimmed().isEmpty()) {
                r.Avertissements.append(
                    QStringLiteral("Le libellé officiel de la grille de l'élève ") + nom +
                    QStringLiteral(" n'a pas été complété dans Quio.") + QStringLiteral("\r\n\r\n") +
                    QStringLiteral("Veuillez indiquer le libellé officiel de la grille ") + classe.ClasseCode +
                    QLatin1Char(' ') + classe.GrilleCode +
                    QStringLiteral(" dans le module \"gestion des grilles\" des paramètres d'Quio."));
                continue;
            }
            TNoeudCertificat n;
            n.Libelle = e.Nom;
            // The label of the grouped option comes before that of the grid. After the test above,
            // it can be empty in years 1 and 2 alone, and the profiles are then skipped as well.
            const QString orientation =
                e.OrientationOption.isEmpty() ? e.OrientationEtude : e.OrientationOption;
            PoseSiNonVide(n, QStringLiteral("OrientationEleve"), orientation);
            if (!orientation.isEmpty()) {
                // With a recorded result, the profiles are those stored with the diploma. Without
                // one, which happens when inclureNonObtenus is set, they are the profiles that the
                // option offers.
                const QStringList profils = e.Resultat != 0 ? e.Profils : e.ProfilsOfferts;
                // At most six profiles, numbered from 1. A blank one leaves its number unused and
                // does not move the next ones up.
                for (int k = 0; k < 6 && k < profils.size(); ++k)
                    PoseSiNonVide(n, QStringLiteral("ProfilFormation") + QString::number(k + 1), profils.at(k));
                // These flags are posed as "1" on a match and are absent otherwise, unlike flags
                // such as IsCPU, which are also posed as "0".
                const auto drapeau = [&](const char *nomVar, const QString &morceau) {
                    if (Contient(profils, morceau))
                        n.Pose(QString::fromLatin1(nomVar), QStringLiteral("1"));
                };
                drapeau("AttestationSpecifique1", QStringLiteral("Certificat de qualification de septième année"));
                drapeau("AttestationSpecifique2", QStringLiteral("steward"));
                drapeau("AttestationSpecifique3", QStringLiteral("gardiennage"));
                drapeau("AttestationSpecifique4", QStringLiteral("paix"));
            }
            if (e.CodeOptionGrp.trimmed() == QLatin1String("8408"))
                PoseCours8408(n, classe.Matieres);

            int niveau = e.Niveau;
            // In a complementary class these three certificate types print the level of the third
            // degree instead of the pupil's own, and they need the date on which the certificate
            // was obtained.
            if ((type == 3 || type == 4 || type == 6) && classe.ComplementaireD3) {
                niveau = classe.NiveauTroisiemeDegre;
                if (e.DateCertificat.IsZero()) {
                    r.Arret = QStringLiteral("Aucune date d'obtention du certificat n'est encodée pour l'élève ") +
                              nom + QStringLiteral(".") + QStringLiteral("\r\n") +
                              QStringLiteral("Veuillez indiquer la date d'obtention dans la fiche signalétique de "
                                             "l'élève -> onglet études en cours.");
                    // Nodes already built for earlier pupils are thrown away, so that no partial
                    // batch is printed. The warnings gathered so far are kept.
                    r.Noeuds.clear();
                    return r;
                }
            }
            // DonneesClasseCertificat fills ModeleCPU under the same conditions, so IsCPU is posed
            // where it has been looked up. A NiveauTroisiemeDegre of 0 leaves the level as it was.
            if (type == 4 && (classe.Niveau == 6 || classe.Niveau == 7) && classe.TypeEnseignement == 5) {
                n.Pose(QStringLiteral("IsCPU"), e.ModeleCPU ? QStringLiteral("1") : QStringLiteral("0"));
                if (classe.NiveauTroisiemeDegre > 0)
                    niveau = classe.NiveauTroisiemeDegre;
            }
            // A label that is still missing prints as a row of 60 dots instead of stopping the
            // pupil's certificate.
            if (DemandeOrientationSixieme(type, classe))
                n.Pose(QStringLiteral("OrientationEtudePrec"),
                       e.OrientationEtudePrec.trimmed().isEmpty() ? QString(60, u'.') : e.OrientationEtudePrec);
            // NiveauQualificationPrec stays at 0 when the latest earlier qualification was not a
            // success or its grid gave no level; the three fields are then left out together.
            if (type == 6 && e.NiveauQualificationPrec > 0) {
                n.Pose(QStringLiteral("NiveauQualification"), QString::number(e.NiveauQualificationPrec));
                n.Pose(QStringLiteral("SubdibisionQualification"), e.SubdivisionQualificationPrec);
                n.Pose(QStringLiteral("TypeEnseignementQualification"),
                       QString::number(e.TypeEnseignementQualificationPrec));
            }

            n.Pose(QStringLiteral("NomEleve"), e.Nom);
            // A missing first name is posed as a single space, so the field is present and not
            // empty.
            n.Pose(QStringLiteral("PrenomEleve"), e.Prenom.isEmpty() ? QStringLiteral(" ") : e.Prenom);
            n.Pose(QStringLiteral("NumRegNat"), e.NumRegNat);
            n.Pose(QStringLiteral("Sexe"), e.Sexe);
            // This is the level worked out above, which can differ from e.Niveau for complementary
            // classes and teaching type 5.
            n.Pose(QStringLiteral("Niveau"), QString::number(niveau));
            n.Pose(QStringLiteral("TypeEnseignement"), QString::number(classe.TypeEnseignement));
            n.Pose(QStringLiteral("FormeEnseignement"), QStringLiteral("professionnelle de qualification"));
            n.Pose(QStringLiteral("SectionEleve"), e.SectionEleve);
            n.Pose(QStringLiteral("OptionSpecifique"), QString::number(e.OptionSpecifique));
            n.Pose(QStringLiteral("DateInscription"), FormatDateLong(e.DateInscription));
            n.Pose(QStringLiteral("LieuNaissance"), e.LieuNaissance);
            n.Pose(QStringLiteral("DateNaissance"), FormatDateLong(e.DateNaissance));
            n.Pose(QStringLiteral("DateNaissance2"), FormatDateInWords(e.DateNaissance));
            n.Pose(QStringLiteral("AnneeOfficielle"), e.AnneeOfficielle);
            n.Pose(QStringLiteral("AnneeEtude"), e.AnneeOfficielle);
            n.Pose(QStringLiteral("AnneeEtude3"), e.AnneeEtude3);
            n.Pose(QStringLiteral("OrientationEtude"), e.OrientationEtude);
            n.Pose(QStringLiteral("FormeEnseignement2"), e.FormeEnseignement2);
            n.Pose(QStringLiteral("CodeClasse"), classe.ClasseCode);
            n.Pose(QStringLiteral("DateCertificat"), FormatDateLong(e.DateCertificat));
            n.Pose(QStringLiteral("CefaTQ"), classe.ClasseCode.contains(QStringLiteral("R DQ 6 TQ"))
                                                 ? QStringLiteral("1")
                                                 : QStringLiteral("0"));
            n.Pose(QStringLiteral("AnneeComplementaire"),
                   classe.AnneeComplementaire ? QStringLiteral("1") : QStringLiteral("0"));
            // Site "A" gets its details here like any other site; the exception in
            // PoseImplantation is for the procès-verbaux.
            const bool detail = c.DetailImplantations && classe.AImplantation;
            n.Pose(QStringLiteral("ShowDetailImplantation"), detail ? QStringLiteral("1") : QStringLiteral("0"));
            if (detail)
                n.Pose(QStringLiteral("NomImplantationFull"), classe.Implantation.NomFull);
            PoseEcoleEtSite(n, c, classe);
            r.Noeuds.push_back(std::move(n));
        }
    }
    QStringList &v = r.Variables;
    Pose(v, QStringLiteral("AnneeScolaire1"), QString::number(c.AnneeScolaire));
    Pose(v, QStringLiteral("AnneeScolaire2"), QString::number(c.AnneeScolaire + 1));
    // In this family AnneeScolaire is the starting year alone, "2024", where the other documents
    // have "2024-2025". The full form is in AnneeScolaireFull.
    Pose(v, QStringLiteral("AnneeScolaire"), QString::number(c.AnneeScolaire));
    Pose(v, QStringLiteral("DateDebutAnnee"), FormatDateLong(c.DebutAnnee));
    Pose(v, QStringLiteral("FinAnneeEleve"), FormatDateLong(c.FinAnnee));
    // Fixed at 15 September after the school year, whatever the session. FinAnnee further down
    // does follow the session: for 2024 it reads "30 juin 2025" or "15 septembre 2025".
    Pose(v, QStringLiteral("FinAnneeEleve2"), FormatDateLong(TDateTime::EncodeDate(c.AnneeScolaire + 1, 9, 15)));
    Pose(v, QStringLiteral("AnneeScolaireFull"), AnneeScolaire(c.AnneeScolaire));
    Pose(v, QStringLiteral("DateDocument"), DateDocument(c));
    Pose(v, QStringLiteral("DateDocument2"), c.Datee ? FormatDateInWords(c.DateDocument) : QString());
    Pose(v, QStringLiteral("Session"), QString::number(c.Session));
    Pose(v, QStringLiteral("FinAnnee"), (c.Session == 2 ? QStringLiteral("15 septembre ") : QStringLiteral("30 juin ")) +
                                            QString::number(c.AnneeScolaire + 1));
    Pose(v, QStringLiteral("Debug"), c.Debug ? QStringLiteral("1") : QStringLiteral("0"));
    Pose(v, QStringLiteral("VersionQuio"), QStringLiteral("Quio ") + c.Version);
    r.Modele = ModeleCertificatEleve(document, c.AnneeScolaire);
    return r;
}

// ---------------------------------------------------------------- templates

QString ModeleCertificatEleve(int document, int annee)
{
    // An empty name means that the number is not a per-pupil document, and DonneesClasseCertificat
    // uses it as that test. annee is the starting year, so document 13 changes template from 2025
    // and document 30 from 2023. DocumentDuModele recognises both names by trying 2025 and 2020;
    // another change of template would need a further year there.
    switch (document) {
    case 11: return QStringLiteral("CE_FormuleProvisoire");
    case 12: return QStringLiteral("CESS_FormuleProvisoire");
    case 13: return annee > 2024 ? QStringLiteral("CertificatQualifNew") : QStringLiteral("CertificatQualifAvant2025");
    case 15: return QStringLiteral("CertificatEtudeNew");
    case 16: return QStringLiteral("CertificatGestionNew");
    case 17: return QStringLiteral("Qualif_FormuleProvisoire");
    case 19: return QStringLiteral("CESDDNew");
    case 20: return QStringLiteral("CQ7PuericultureFrom6P");
    case 21: return QStringLiteral("CQ7PuericultureFrom6TQ");
    case 23: return QStringLiteral("AttestationCompet");
    case 24: return QStringLiteral("AttestationCompetProvisoire");
    case 27: return QStringLiteral("AttestSpecSteward");
    case 28: return QStringLiteral("AttestSpecGardien");
    case 29: return QStringLiteral("AttestGenAgentGardien");
    case 30: return annee > 2022 ? QStringLiteral("CEB") : QStringLiteral("CEB_Archive");
    case 31: return QStringLiteral("AttestCompetProf2eDegre");
    case 32: return QStringLiteral("CertificatQualificationSpecifique");
    case 33: return QStringLiteral("CertificatQualificationSpecifique_FormuProvisoire");
    default: return QString();
    }
}

QString ModeleTag(int tag)
{
    // For the annexes a tag is the document number times ten plus the section: 42 is section 2 of
    // document 4. A gap such as 33 returns an empty name, and ConstruitDocumentCertificat then
    // skips the section.
    switch (tag) {
    case 11: return QStringLiteral("PVCertificatEtudeNew");
    case 30: return QStringLiteral("PvQualification");
    case 31: return QStringLiteral("Annexe44eme");
    case 41: return QStringLiteral("Annexe6a");
    case 42: return QStringLiteral("Annexe6b");
    case 43: return QStringLiteral("Annexe6c");
    case 44: return QStringLiteral("Annexe6d");
    case 45: return QStringLiteral("Annexe6e");
    case 50: return QStringLiteral("ListeEleves");
    case 51: return QStringLiteral("Annexe4Sup");
    case 61: return QStringLiteral("Annexe5a");
    case 63: return QStringLiteral("Annexe5b");
    case 64: return QStringLiteral("Annexe5c");
    case 65: return QStringLiteral("Annexe5d");
    case 90: return QStringLiteral("ListeEleveRegulier");
    case 220: return QStringLiteral("PvAttestationCompet");
    case 350: return QStringLiteral("ListeResultatQualification");
    default: return QString();
    }
}

namespace {

// Gives the tag of the documents that have one template of their own. The annexes, the per-pupil
// certificates and document 18 get 0, since their names are found in other ways.
int TagDocument(int document)
{
    switch (document) {
    case 1: return 11;
    case 2: return 50;
    case 10: return 30;
    case 14: return 90;
    case 22: return 220;
    case 34: return 350;
    default: return 0;
    }
}

// The document a template prints, by the wizard's numbering; 0 when none.
int DocumentDuModele(const QString &nom)
{
    // Two years are tried so that the old and the new names of documents 13 and 30 both lead back
    // to their number.
    for (int document = 11; document <= 33; ++document)
        if (nom == ModeleCertificatEleve(document, 2025) || nom == ModeleCertificatEleve(document, 2020))
            return document;
    if (nom == QLatin1String("Cess_AnnexeA"))
        return 18;
    // This search has to come before the annexes' one: ListeEleves has tag 50, which would read as
    // document 5 below, while it belongs to document 2.
    for (int document = 1; document <= NombreDocumentsCertificat; ++document)
        if (TagDocument(document) != 0 && nom == ModeleTag(TagDocument(document)))
            return document;
    // The annexes' parts: tag = document x 10 + part.
    for (int tag = 31; tag <= 65; ++tag)
        if (nom == ModeleTag(tag))
            return tag / 10;
    return 0;
}

// What the wizard calls the document: a pupil or a school reads this, never
// the template's name.
QString LegendeModele(const QString &nom)
{
    // An unknown template leads to number 0. When the lookup yields no entry, the title is empty.
    const TRapportCertificat *d = DocumentCertificat(DocumentDuModele(nom));
    return d ? d->Libelle : QString();
}

// Bold text also takes the larger size, 11 instead of 9. The height of 14 is a starting value,
// since wrapping and stretching are on.
QJsonObject Memo(const QString &texte, double y, double largeur = 520, bool gras = false)
{
    return TJsonMemo(texte, 0, y, largeur, 14).Font(gras ? 11 : 9, gras).WordWrap(true).Stretch(true);
}

// A plain master/detail page: the report-wide heading, a title per node,
// one row per line. The official layouts are not shipped.
QByteArray ModeleMaitreDetail(const QString &nom, const QStringList &entete, const QString &titreNoeud,
                              const QStringList &ligne)
{
    const QString titre = LegendeModele(nom);
    QJsonArray haut;
    // y follows the height used so far and then sets the height of the heading band. Two heading
    // lines give 20 + 2 x 16 = 52, and the band is 56 high.
    double y = 0;
    haut.append(Memo(titre, y, 520, true));
    y += 20;
    for (const QString &e : entete) {
        haut.append(Memo(e, y));
        y += 16;
    }
    const QJsonArray bandes{
        JsonBand(QStringLiteral("pageHeader"), QStringLiteral("EnTete"), QString(), y + 4, haut),
        JsonBand(QStringLiteral("masterData"), QStringLiteral("Noeud"), QStringLiteral("frMasterDataSet"), 22,
                 QJsonArray{Memo(titreNoeud, 4, 520, true)}),
        JsonBand(QStringLiteral("detailData"), QStringLiteral("Ligne"), QStringLiteral("frDetailDataSet"), 16,
                 QJsonArray{Memo(ligne.join(QStringLiteral("   ")), 0)}),
    };
    return JsonA4Template(nom, titre, bandes);
}

// The three-level counterpart of ModeleMaitreDetail, for annex A: group, part and pupil, which are
// the levels that ArbreAnnexeA builds. The heading is measured in the same way.
QByteArray ModeleListeNoeuds(const QString &nom, const QStringList &entete, const QString &groupe,
                             const QString &partie, const QString &eleve)
{
    const QString titre = LegendeModele(nom);
    QJsonArray haut;
    double y = 0;
    haut.append(Memo(titre, y, 520, true));
    y += 20;
    for (const QString &e : entete) {
        haut.append(Memo(e, y));
        y += 16;
    }
    // Bands named as the numbered list builder relinks them to its own datasets.
    const QJsonArray bandes{
        JsonBand(QStringLiteral("pageHeader"), QStringLiteral("EnTete"), QString(), y + 4, haut),
        JsonBand(QStringLiteral("masterData"), QStringLiteral("MasterData1"), QStringLiteral("MasterDataSet"), 22,
                 QJsonArray{Memo(groupe, 4, 520, true)}),
        JsonBand(QStringLiteral("detailData"), QStringLiteral("DetailData1"), QStringLiteral("DetailDataSet"), 20,
                 QJsonArray{Memo(partie, 2)}),
        JsonBand(QStringLiteral("subDetailData"), QStringLiteral("SubdetailData1"),
                 QStringLiteral("SubDetailDataSet"), 16, QJsonArray{Memo(eleve, 0)}),
    };
    return JsonA4Template(nom, titre, bandes);
}

// One page a pupil: the school heading, the pupil's identity and certificate.
QByteArray ModeleCertificatPlain(const QString &nom)
{
    // The names in square brackets are the fields set by PoseEcoleEtSite and ArbreCertificats. A
    // name changed there must change here too, or its place stays without a value.
    const QStringList lignes{
        QStringLiteral("[NomEcoleOfficiel]"),
        QStringLiteral("[AdresseEcole], [CodePostalEcole] [LocaliteEcole]"),
        QStringLiteral("Année scolaire [AnneeScolaireFull] - session [Session]"),
        QStringLiteral("[NomEleve] [PrenomEleve], né(e) à [LieuNaissance] le [DateNaissance]"),
        QStringLiteral("[AnneeEtude] - [OrientationEtude]"),
        QStringLiteral("[ProfilFormation1]"),
        QStringLiteral("[LocaliteEcole], le [DateDocument]"),
        QStringLiteral("[PrenomDirection] [NomDirection], [FonctionDir]"),
    };
    // Only the seventh alternance year's CESS has a value here.
    const QStringList lignesCESS{QStringLiteral("[OrientationEtudePrec]")};
    const QString titre = LegendeModele(nom);
    QJsonArray vues;
    double y = 0;
    vues.append(Memo(titre, y, 520, true));
    y += 24;
    // The test is case-sensitive: CESS_FormuleProvisoire gets the extra line, and a name starting
    // with "Cess" would not.
    for (const QString &l : nom.startsWith(QLatin1String("CESS")) ? lignes + lignesCESS : lignes) {
        vues.append(Memo(l, y));
        y += 20;
    }
    // The band is as high as its content plus 8. Eight lines give 24 + 8 x 20 = 184, so the band
    // is 192 high.
    QJsonObject bande = JsonBand(QStringLiteral("masterData"), QStringLiteral("MasterData1"),
                                 QStringLiteral("MasterDataSet"), y + 8, vues);
    bande.insert(QStringLiteral("forceNewPage"), true);
    return JsonA4Template(nom, titre, QJsonArray{bande});
}

// Heading of the built-in procès-verbaux. Its fields come from EnTetePV, except Orientation, which
// the two tree functions add themselves.
const QStringList kEnTetePV{
    QStringLiteral("[NomEcoleFull] - FASE [NumFase]"),
    QStringLiteral("[AdresseEcole], [CPEcole] [LocaliteEcole]"),
    QStringLiteral("Année scolaire [AnneeScolaire] - [Session]"),
    QStringLiteral("Enseignement [TypeEnseignement] - [AnneeEtudeLettre] année - [Orientation]"),
    QStringLiteral("[SexePresident] : [NomPresident], [FonctionPresident]   [DateDocument]"),
};
const QStringList kLignePV{QStringLiteral("[Nom] [Prenom]"), QStringLiteral("né(e) à [LieuNaissance]"),
                           QStringLiteral("le [DateNaissance]")};

QByteArray ModeleIntegreCertificat(const QString &nom)
{
    // The built-in layouts are chosen by template name, and a name that matches nothing gives an
    // empty result. Names that share a layout must come from trees with the same fields, as is the
    // case for the two documents that ArbrePVClasse serves.
    if (nom == QLatin1String("PVCertificatEtudeNew") || nom == QLatin1String("PvAttestationCompet"))
        return ModeleMaitreDetail(nom, kEnTetePV, QStringLiteral("Résultat [TypeReussite]"), kLignePV);
    if (nom == QLatin1String("PvQualification"))
        return ModeleMaitreDetail(nom,
                                  kEnTetePV + QStringList{QStringLiteral("Jury : [ListeJury]"),
                                                          QStringLiteral("Approuvé le [ApprobationJury]")},
                                  QStringLiteral("Résultat [TypeReussite]"), kLignePV);
    if (nom == QLatin1String("ListeEleves") || nom == QLatin1String("ListeEleveRegulier") ||
        nom == QLatin1String("ListeResultatQualification"))
        return ModeleMaitreDetail(
            nom, {QStringLiteral("[NomEcoleFull]   [DateJourCourt]")},
            QStringLiteral("[Niveau] [TypeEnseignement] - [Orientation] ([TotalDetail] élèves)"),
            {QStringLiteral("[Matricule]"), QStringLiteral("[Nom] [Prenom]"), QStringLiteral("[DateNaissance]"),
             QStringLiteral("[LieuNaissanceComplet]"), nom == QLatin1String("ListeResultatQualification")
                                                           ? QStringLiteral("[Resultat]")
                                                           : QStringLiteral("[SubdivisionEleve]")});
    // The annexes that list pupils. Annexe6e and Annexe5d are handled apart below, because they
    // list teachers and have no pupil lines.
    static const QStringList annexes{QStringLiteral("Annexe44eme"), QStringLiteral("Annexe4Sup"),
                                     QStringLiteral("Annexe6a"),    QStringLiteral("Annexe6b"),
                                     QStringLiteral("Annexe6c"),    QStringLiteral("Annexe6d"),
                                     QStringLiteral("Annexe5a"),    QStringLiteral("Annexe5b"),
                                     QStringLiteral("Annexe5c")};
    if (annexes.contains(nom))
        return ModeleMaitreDetail(
            nom,
            {QStringLiteral("Annexe - [NomEcoleFull]"), QStringLiteral("[AdresseEcole], [CPEcole] [LocaliteEcole]"),
             QStringLiteral("Enseignement [TypeEnseignement] - [AnneeScolaire] - [Session]")},
            QStringLiteral("[Orientation]"),
            {QStringLiteral("[Num]"), QStringLiteral("[Nom] [Prenom]"), QStringLiteral("[LieuNaissance]"),
             QStringLiteral("[DateNaissanceTresCourt]"), QStringLiteral("[Sexe]")});
    // The two names stand in the node title and the detail line is empty, which matches
    // ArbreProfesseursAnnexe, whose nodes carry values but no lines.
    if (nom == QLatin1String("Annexe6e") || nom == QLatin1String("Annexe5d"))
        return ModeleMaitreDetail(nom,
                                  {QStringLiteral("Liste des professeurs"),
                                   QStringLiteral("[LocaliteEcole], le [DateFinAnnee]")},
                                  QStringLiteral("[NomProf]          [NomProf2]"), {});
    // Document 18 is not a per-pupil document in this sense, so Cess_AnnexeA passes this test and
    // reaches its own layout below.
    if (DocumentParEleve(DocumentDuModele(nom)))
        return ModeleCertificatPlain(nom);
    if (nom == QLatin1String("Cess_AnnexeA"))
        return ModeleListeNoeuds(nom,
                                 {QStringLiteral("CESS - Annexe A - [Session] session"),
                                  QStringLiteral("[NomEcole] - FASE [NumFase]"),
                                  QStringLiteral("[EcoleRue] [EcoleNumero], [EcoleCP] [EcoleLocalite]"),
                                  QStringLiteral("Année scolaire [AnneeScolaire]")},
                                 QStringLiteral("[Subdivision] ([TotCESS])"),
                                 QStringLiteral("[Partie] - [PartieSousTitre]"),
                                 QStringLiteral("[Nom] [Prenom]   [LieuNaissance]   [DateNaissance]   [NumCESS]"));
    return {};
}

} // namespace

// Single entry point for a template by name. Its callers here take an empty result to mean that
// there is no template and report it in Messages.
QByteArray ModeleDocumentCertificat(const QString &nom)
{
    return SchoolOrBuiltInTemplate(nom, ModeleIntegreCertificat(nom));
}

// ---------------------------------------------------------------- run

TDocumentsCertificats::TDocumentsCertificats() = default;
TDocumentsCertificats::~TDocumentsCertificats() = default;

// Queues one report with its data. A missing template adds a message and returns false without
// touching the reports queued before, so the other documents of the run can go on.
bool TDocumentsCertificats::Ajoute(const QString &nomModele, const QString &document, const TReportDataTree &arbre)
{
    const QByteArray json = ModeleDocumentCertificat(nomModele);
    if (json.isEmpty()) {
        Messages.append(QStringLiteral("Le modèle « %1 » du document « %2 » est introuvable : ce document n'est pas "
                                       "imprimé.")
                            .arg(nomModele, document));
        return false;
    }
    auto r = std::make_unique<TRapport>();
    // The report is given a raw pointer to its data, so a copy of the tree is kept beside it in
    // the same TRapport. That copy has to exist as long as the report does; the caller's tree may
    // go as soon as this returns.
    r->Arbre = std::make_unique<TReportDataTree>(arbre);
    r->Rapport = std::make_unique<TNewRapport>(QStringLiteral("Test"), json, r->Arbre.get());
    r->Rapport->Report().SetTitle(document);
    m_rapports.push_back(std::move(r));
    return true;
}

namespace {

QString TitreDocument(int document)
{
    const TRapportCertificat *d = DocumentCertificat(document);
    return d ? d->Libelle : QString();
}

} // namespace

// Builds one document for the run. The annexes, 3 to 6, read toutes and the other documents read
// classes, so a narrower choice of classes does not change the annexes' contents or numbering.
// Results are added to run, which can gather several documents through repeated calls.
void ConstruitDocumentCertificat(const TContexteDocumentsCertificats &c, int document,
                                 const QList<TClasseCertificat> &classes, const QList<TClasseCertificat> &toutes,
                                 TDocumentsCertificats &run)
{
    const QString titre = TitreDocument(document);
    switch (document) {
    case 1:
    case 22:
        for (const TClasseCertificat &classe : classes)
            run.Ajoute(ModeleTag(TagDocument(document)), titre, ArbrePVClasse(c, classe));
        return;
    case 10:
        for (const TClasseCertificat &classe : classes) {
            const QStringList sousClasses = SousClassesJury(classe);
            // One document per sub-class from two codes up. A single code would give the same jury
            // split for nothing, so the class is then printed whole.
            if (sousClasses.size() > 1)
                for (const QString &s : sousClasses)
                    run.Ajoute(ModeleTag(30), titre, ArbrePVQualification(c, classe, s));
            else
                run.Ajoute(ModeleTag(30), titre, ArbrePVQualification(c, classe));
        }
        return;
    case 2:
    case 14:
    case 34:
        run.Ajoute(ModeleTag(TagDocument(document)), titre, ArbreListe(c, classes, document));
        return;
    case 3:
    case 4:
    case 5:
    case 6: {
        // Each group is a separate set of annexes, and a group to which no class belongs is
        // skipped. Classes of type 4 come in with group 3.
        for (int groupe : {1, 2, 3, 5}) {
            if (std::none_of(toutes.cbegin(), toutes.cend(), [groupe](const TClasseCertificat &k) {
                    return DansGroupeAnnexe(groupe, k.TypeEnseignement);
                }))
                continue;
            // The annex's sections 1-4 carry the results 1, 2, 3, 4; section 5 the teachers.
            for (int partie = 1; partie <= 5; ++partie) {
                // These three tests choose the sections. Section 2 belongs to document 4, section
                // 3 to the first session, and section 5 to documents 4 and 6. Document 4 in
                // session 2 therefore prints sections 1, 4 and 5, with tags 41, 44 and 45.
                if (partie == 2 && document != 4)
                    continue;
                if (partie == 3 && c.Session != 1)
                    continue;
                if (partie == 5 && document != 4 && document != 6)
                    continue;
                // No template for a tag prints nothing for that part, silently.
                const QString modele = ModeleTag(document * 10 + partie);
                if (modele.isEmpty())
                    continue;
                if (partie == 5) {
                    run.Ajoute(modele, titre, ArbreProfesseursAnnexe(c, toutes, groupe));
                    continue;
                }
                const int resultat = partie;
                // The count starts afresh for each group and section. Its final value is not used
                // afterwards; the second session works out its own start from the stored results.
                int numero = DebutNumerotationAnnexe(c, toutes, groupe, resultat);
                run.Ajoute(modele, titre, ArbreAnnexe(c, toutes, groupe, resultat, numero));
            }
        }
        return;
    }
    case 11: case 12: case 13: case 15: case 16: case 17: case 19: case 20: case 21: case 23: case 24:
    case 27: case 28: case 29: case 30: case 31: case 32: case 33: {
        TCertificatsEleves eleves = ArbreCertificats(c, document, classes, run.InclureNonObtenus);
        // The warnings are passed on before the stop is tested, so they reach the user in either
        // case.
        run.Messages += eleves.Avertissements;
        if (!eleves.Arret.isEmpty()) {
            run.Messages.append(eleves.Arret);
            // Tells the caller that the document was stopped, as opposed to merely having
            // messages. Reports and lists queued before it stay in run.
            run.Arrete = true;
            return;
        }
        // The list carries the template's name and not its content, so its existence is checked
        // here, before anything is queued.
        if (ModeleDocumentCertificat(eleves.Modele).isEmpty()) {
            run.Messages.append(QStringLiteral("Le modèle « %1 » du document « %2 » est introuvable : ce document "
                                               "n'est pas imprimé.")
                                    .arg(eleves.Modele, QStringLiteral("Décision de délibération")));
            return;
        }
        TDocumentsCertificats::TListe liste;
        liste.Modele = eleves.Modele;
        liste.Titre = QStringLiteral("Décision de délibération");
        liste.Variables = eleves.Variables;
        liste.Noeuds = std::move(eleves.Noeuds);
        run.Listes.push_back(std::move(liste));
        return;
    }
    case 18: {
        TDocumentsCertificats::TListe liste;
        liste.Noeuds = ArbreAnnexeA(c, classes);
        // Without any group the document is not queued and a message says so. A group always has
        // at least one pupil, as ArbreAnnexeA drops empty ones.
        if (liste.Noeuds.empty()) {
            run.Messages.append(kAucunCESS);
            return;
        }
        liste.Modele = QStringLiteral("Cess_AnnexeA");
        liste.Titre = QStringLiteral("CESS Annexe A");
        liste.Variables = VariablesAnnexeA(c);
        run.Listes.push_back(std::move(liste));
        return;
    }
    // A number without a case builds nothing and leaves no message.
    default:
        return;
    }
}

// ---------------------------------------------------------------- gathering

TContexteDocumentsCertificats ContexteDocumentsCertificats(TEcole &ecole, int typeCertificat, int session)
{
    // Takes the values found in the school's settings and year. The document date, the president,
    // the secretary and the gender of the head are not set here; they keep their defaults until
    // the caller fills them in.
    TContexteDocumentsCertificats c;
    c.AnneeScolaire = ecole.AnneeScolaire;
    c.Session = session;
    c.TypeCertificat = typeCertificat;
    c.NomEcoleFull = GlobalParams.NOM_OFFIC;
    c.NumFase = GlobalParams.FASE;
    c.RueEcole = GlobalParams.ADRS_ECOLE;
    c.CPEcole = GlobalParams.CP_ECOLE;
    c.LocaliteEcole = GlobalParams.LOCA_ECOLE;
    c.NomDir = GlobalParams.DIR_NOM;
    c.PrenomDir = GlobalParams.DIR_PRENOM;
    c.FonctionDir = GlobalParams.DIR_FONCT;
    c.DebutAnnee = ecole.GetDateDebutAnnee();
    c.FinAnnee = ecole.GetDateFinAnnee();
    c.Aujourdhui = TDateTime::FromDate(QDate::currentDate());
    // Site details need the setting and at least two sites. A school with one site does not show
    // them even when the setting is on.
    c.DetailImplantations = GlobalParams.CER_IMPL && ecole.Implantations && ecole.Implantations->Count() > 1;
    return c;
}

namespace {

// Comma-separated ids to be put inside an SQL IN list. They come from integers, so the text holds
// nothing but numbers and commas. An empty list gives "0", because IN () is not valid SQL; this
// relies on no pupil having the id 0.
QString ListeIds(const QList<TEleve *> &eleves)
{
    QStringList ids;
    for (const TEleve *e : eleves)
        if (e)
            ids.append(QString::number(e->ELEVE_ID));
    return ids.isEmpty() ? QStringLiteral("0") : ids.join(QLatin1Char(','));
}

// The pupils' study rows of the year in one read, chosen as TEleve::GetEtude
// chooses (the open row, then the latest exit, then the latest row), given
// to the pupils as their loaded rows.
void ChargeEtudes(const QList<TEleve *> &eleves, const QString &ids, int annee)
{
    QHash<int, TEleve *> parId;
    for (TEleve *e : eleves)
        if (e)
            parId.insert(e->ELEVE_ID, e);
    TQuery q(DataModule1->DBItm);
    // The LEFT JOINs keep a study row whose class or grid is not found; its joined columns are
    // then NULL. Inner joins would lose the pupil's year.
    q.SQL().Add(QStringLiteral(
        "SELECT ETUDES.*, CLASSE.DEGRE, CLASSE.ANNEE, CLASSE.NIVEAU, CLASSE.TYPE_ENSEIGNEMENT, "
        "GRILLE.DESCRIPTIF, GRILLE.PHASE, GRILLE.SECTEUR_PROFESS, GRILLE.GROUPE_PROFESS, GRILLE.METIER, "
        "GRILLE.CODE_DOMINANTE, GRILLE.CODE_OPTION_GRP, GRILLE.HEURE_OPTION_GRP, GRILLE.CODE_ETNIC, "
        "GRILLE.TYPE_OPTION_SPECIFIQUE FROM ETUDES LEFT JOIN GRILLE ON GRILLE.CLASSE_CODE = ETUDES.CLASSE_CODE "
        "AND GRILLE.GRILLE_CODE = ETUDES.GRILLE_CODE LEFT JOIN CLASSE ON CLASSE.CLASSE_CODE = ETUDES.CLASSE_CODE "
        "WHERE ETUDES.ANNEE_SCOLAIRE = :iAnnee AND ETUDES.ELEVE_ID IN (") +
                ids + QStringLiteral(") ORDER BY ETUDES.ELEVE_ID, CASE WHEN ETUDES.DATE_SORTIE IS NULL THEN 0 ELSE 1 "
                                     "END, ETUDES.DATE_SORTIE DESC, ETUDES.ETUDE_ID DESC"));
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
    q.Open();
    // The rows of a pupil arrive with the preferred one first: the CASE puts a row without an exit
    // date before those that have one. Taking the first row and skipping the rest therefore makes
    // the whole choice, and a change of the ORDER BY would change which row is loaded.
    QSet<int> vus;
    for (; !q.Eof(); q.Next()) {
        const int id = q.FieldByName(QStringLiteral("ELEVE_ID")).AsInteger();
        if (vus.contains(id))
            continue;
        vus.insert(id);
        if (TEleve *e = parId.value(id))
            e->SetEtude(EcritureEleve::LitEtude(q));
    }
}

// One row of DIPLOME reduced to what DonneesClasseCertificat compares or copies, so that the
// diplomas of a class can be held in memory together.
struct TDiplomeLu
{
    int Annee = 0;
    QString ClasseCode;
    QString GrilleCode;
    int Type = 0;
    int Resultat = 0;
    int Session = 0;
    QString Numero;
    QStringList Profils;
};

// The certificates of every year of the class's pupils in one read, each
// pupil's in the order TDiplomes keeps them.
QHash<int, QList<TDiplomeLu>> DiplomesDesEleves(const QString &ids)
{
    QHash<int, QList<TDiplomeLu>> lus;
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(QStringLiteral("SELECT ELEVE_ID, ANNEE_SCOLAIRE, CLASSE_CODE, GRILLE_CODE, TYPE_CERTIFICAT, "
                               "TYPE_RESULTAT, TYPE_SESSION, NUMERO, NOM_CQ1, NOM_CQ2, NOM_CQ3, NOM_CQ4, NOM_CQ5, "
                               "NOM_CQ6 FROM DIPLOME WHERE ELEVE_ID IN (") +
                ids + QStringLiteral(") ORDER BY ELEVE_ID, ANNEE_SCOLAIRE, DIPLOME_ID"));
    q.Open();
    for (; !q.Eof(); q.Next()) {
        TDiplomeLu d;
        d.Annee = q.FieldByName(QStringLiteral("ANNEE_SCOLAIRE")).AsInteger();
        d.ClasseCode = q.FieldByName(QStringLiteral("CLASSE_CODE")).AsString();
        // Trimmed because it is later compared with the pupil's trimmed grid code. The class code
        // is compared as it was read, so it is left alone.
        d.GrilleCode = q.FieldByName(QStringLiteral("GRILLE_CODE")).AsString().trimmed();
        d.Type = q.FieldByName(QStringLiteral("TYPE_CERTIFICAT")).AsInteger();
        d.Resultat = q.FieldByName(QStringLiteral("TYPE_RESULTAT")).AsInteger();
        d.Session = q.FieldByName(QStringLiteral("TYPE_SESSION")).AsInteger();
        d.Numero = q.FieldByName(QStringLiteral("NUMERO")).AsString().trimmed();
        // Blank columns are dropped and the others close up: with NOM_CQ1 and NOM_CQ3 filled, the
        // list has two entries, later printed as profiles 1 and 2.
        for (int k = 1; k <= 6; ++k) {
            const QString profil = q.FieldByName(QStringLiteral("NOM_CQ") + QString::number(k)).AsString();
            if (!profil.trimmed().isEmpty())
                d.Profils.append(profil);
        }
        // The bracket operator creates the pupil's list at the first diploma. The rows come by
        // year, and DonneesClasseCertificat walks the list backwards to find the latest.
        lus[q.FieldByName(QStringLiteral("ELEVE_ID")).AsInteger()].append(d);
    }
    return lus;
}

struct TReussiteLue
{
    TDateTime Inscription;
    QString Option;
};

// Each pupil's first success of a study row of those class codes, with its
// grid's grouped option when asked.
QHash<int, TReussiteLue> PremieresReussites(const QString &ids, const QString &motif, bool option)
{
    QHash<int, TReussiteLue> lues;
    TQuery q(DataModule1->DBItm);
    // The form with the option joins GRILLE, so a success whose grid no longer exists is not found
    // by it. The other form reads ETUDES alone and does not depend on the grid.
    if (option)
        q.SQL().Add(QStringLiteral(
            "SELECT ETUDES.ELEVE_ID, ETUDES.INSCRIPTION_DATE, GRILLE.CODE_OPTION_GRP FROM ETUDES, GRILLE WHERE "
            "ETUDES.CLASSE_CODE LIKE :sMotif AND ETUDES.TYPE_RESULTAT = 1 AND GRILLE.CLASSE_CODE = ETUDES.CLASSE_CODE "
            "AND GRILLE.GRILLE_CODE = ETUDES.GRILLE_CODE AND ETUDES.ELEVE_ID IN (") +
                    ids + QStringLiteral(") ORDER BY ETUDES.ELEVE_ID, ETUDES.INSCRIPTION_DATE"));
    else
        q.SQL().Add(QStringLiteral("SELECT ELEVE_ID, INSCRIPTION_DATE FROM ETUDES WHERE CLASSE_CODE LIKE :sMotif AND "
                                   "TYPE_RESULTAT = 1 AND ELEVE_ID IN (") +
                    ids + QStringLiteral(") ORDER BY ELEVE_ID, INSCRIPTION_DATE"));
    q.ParamByName(QStringLiteral("sMotif")).SetAsString(motif);
    q.Open();
    for (; !q.Eof(); q.Next()) {
        const int id = q.FieldByName(QStringLiteral("ELEVE_ID")).AsInteger();
        // The rows are sorted by inscription date within a pupil, so the first one met is the
        // earliest and later ones are ignored.
        if (lues.contains(id))
            continue;
        TReussiteLue r;
        r.Inscription = q.FieldByName(QStringLiteral("INSCRIPTION_DATE")).AsDateTime();
        if (option)
            r.Option = q.FieldByName(QStringLiteral("CODE_OPTION_GRP")).AsString().trimmed();
        lues.insert(id, r);
    }
    return lues;
}

// Each pupil's official label of an earlier sixth year, a successful one
// preferred, then the latest.
QHash<int, QString> LibellesSixiemeAnnee(const QString &ids, int annee)
{
    QHash<int, QString> libelles;
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(QStringLiteral(
        "SELECT ETUDES.ELEVE_ID, GRILLE.LIBELLE_OFFICIEL FROM ETUDES, CLASSE, GRILLE WHERE "
        "CLASSE.CLASSE_CODE = ETUDES.CLASSE_CODE AND CLASSE.NIVEAU = :sNiveau AND GRILLE.CLASSE_CODE = "
        "ETUDES.CLASSE_CODE AND GRILLE.GRILLE_CODE = ETUDES.GRILLE_CODE AND ETUDES.ANNEE_SCOLAIRE < :iAnnee AND "
        "ETUDES.ELEVE_ID IN (") +
                ids + QStringLiteral(") ORDER BY ETUDES.ELEVE_ID, CASE WHEN ETUDES.TYPE_RESULTAT = 1 THEN 0 ELSE 1 END, "
                                     "ETUDES.ANNEE_SCOLAIRE DESC, ETUDES.ETUDE_ID DESC"));
    // The level is bound as text, not as a number.
    q.ParamByName(QStringLiteral("sNiveau")).SetAsString(QStringLiteral("6"));
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
    q.Open();
    for (; !q.Eof(); q.Next()) {
        const int id = q.FieldByName(QStringLiteral("ELEVE_ID")).AsInteger();
        const QString libelle = q.FieldByName(QStringLiteral("LIBELLE_OFFICIEL")).AsString().trimmed();
        // A blank label does not use up the pupil's turn: if the best row has none, the next row
        // in the order is tried. A pupil with no label at all is absent from the result, and
        // value() then gives an empty text.
        if (!libelles.contains(id) && !libelle.isEmpty())
            libelles.insert(id, libelle);
    }
    return libelles;
}

// The grid's subject labels and their teachers: the main one, else each
// teacher of a shared subject.
void MatieresEtProfesseurs(TEcole &ecole, const TClasse &classe, TClasseCertificat &k)
{
    TGrille *grille = ecole.Grilles ? ecole.Grilles->GetOrCreateGrille(classe.ClasseCode, classe.GrilleCode) : nullptr;
    if (!grille)
        return;
    // The school is given to the grid before its data is asked for, as at the other places here
    // that fetch a grid.
    grille->Ecole = &ecole;
    TMatieresClasse *liste = grille->GetMatieresClasse();
    if (!liste)
        return;
    // A missing teacher or a blank name is ignored, and a teacher of several subjects is listed
    // once.
    const auto ajoute = [&k](const TProfesseur *p) {
        const QString nom = p ? QString(p->NOM.trimmed() + QLatin1Char(' ') + p->PRENOM.trimmed()).trimmed() : QString();
        if (!nom.isEmpty() && !k.Professeurs.contains(nom))
            k.Professeurs.append(nom);
    };
    for (int i = 0; i < liste->Count(); ++i) {
        TMatiereClasse *m = liste->GetItem(i);
        const QString libelle = m->GetDisplayName();
        if (!libelle.isEmpty())
            k.Matieres.append(libelle);
        // A main teacher settles the subject. The shared list is read when there is none.
        if (m->Professeur) {
            ajoute(m->Professeur);
            continue;
        }
        if (TMatiereClasseProfesseurs *profs = m->GetProfesseurs())
            for (int j = 0; j < profs->Count(); ++j)
                ajoute(profs->GetItem(j)->Professeur);
    }
}

} // namespace

// Reads what one class needs for the given document. Study rows, diplomas and earlier years are
// fetched for the whole class with one query each, and the pupil loop then picks from them. The
// result is a plain copy that the Arbre functions use without going back to the database.
TClasseCertificat DonneesClasseCertificat(TEcole &ecole, TClasse &classe, const QList<TEleve *> &eleves, int type,
                                          int document)
{
    // Document 0 turns on the four groups of extra data; another number turns on what that
    // document prints, which spares the other queries.
    const bool jury = document == 0 || document == 10;
    const bool anterieures = document == 0 || document == 25 || document == 26;
    const bool parEleve = document == 0 || !ModeleCertificatEleve(document, ecole.AnneeScolaire).isEmpty();
    const bool annexes = document == 0 || (document >= 3 && document <= 6);
    TClasseCertificat k;
    k.ClasseCode = classe.ClasseCode;
    k.GrilleCode = classe.GrilleCode;
    k.Orientation = classe.GetLibelleOfficiel();
    k.Niveau = classe.Niveau;
    k.TypeEnseignement = classe.TypeEnseignement;
    k.TypeEnseignementLibelle = CapitalizeName(classe.GetLibelleTypeEnseignement());
    SplitGenderText(classe.GetLibelleTypeEnseignement(), k.TypeEnseignementMasculin, k.TypeEnseignementFeminin);
    k.NiveauLettre = CapitalizeName(classe.GetNiveauEnLettres());
    k.LibImplantation = classe.GetLibelleImplantation();
    k.ComplementaireD3 = classe.IsClasseD3C();
    k.AnneeComplementaire = classe.IsAnneeComplementaire();
    k.NiveauTroisiemeDegre = classe.NiveauC3D;
    // Without a site AImplantation keeps its default and the site fields stay empty; the tree
    // functions test that flag before using them.
    if (const TImplantation *site = classe.GetImplantation()) {
        k.AImplantation = true;
        TImplantationCertificat &i = k.Implantation;
        i.Code = site->CODE_IMPLANTATION;
        i.NomFull = site->LIBELLE_LONG;
        i.Adresse = site->ADRESSE;
        i.CP = site->CODE_POSTAL;
        i.Localite = site->LOCALITE;
        i.NomEcoleCooperant = site->LIBELLE_ECOLE_COOPERANT;
        i.NomDirectionCooperant = site->RESPONSABLE;
        i.PrenomDirectionCooperant = site->RESPONSABLE_PRENOM;
        i.AdresseCooperant = site->ADRESSE_EC;
        i.CPCooperant = site->CODE_POSTAL_EC;
        i.LocaliteCooperant = site->LOCALITE_EC;
        i.NomSiegeSocial = site->LIBELLE_ECOLE_SIEGE;
        i.AdresseSiegeSocial = site->ADRESSE_SIEGE;
        i.CPSiegeSocial = site->CODE_POSTAL_SIEGE;
        i.LocaliteSiegeSocial = site->LOCALITE_SIEGE;
    }
    if (jury && ecole.Grilles) {
        TGrille *grille = ecole.Grilles->GetOrCreateGrille(classe.ClasseCode, classe.GrilleCode);
        if (grille) {
            grille->Ecole = &ecole;
            if (TJurysClasse *jury = grille->GetJurysClasse()) {
                for (int j = 0; j < jury->Count(); ++j)
                    if (const TJuryClasse *l = jury->GetItem(j))
                        k.Jury.append({l->SOUS_CLASSE.trimmed(), l->GetNom(), l->GetPrenom()});
                // The approval date is taken even when the jury has no member.
                k.ApprobationJury = jury->GetDateApprobation();
            }
        }
    }

    const TDateTime fin = ecole.GetDateFinAnnee();
    const QString ids = ListeIds(eleves);
    // Has to run before the loop below calls GetEtude, so that the pupils already hold the study
    // row chosen here.
    ChargeEtudes(eleves, ids, ecole.AnneeScolaire);
    const QHash<int, QList<TDiplomeLu>> lus = DiplomesDesEleves(ids);
    QHash<int, TReussiteLue> premiereSuperieure, sixieme;
    // The conditions of DemandeOrientationSixieme, limited to per-pupil documents. In other cases
    // the hash is empty and the label of each pupil stays blank.
    const QHash<int, QString> sixiemesAnnees = parEleve && type == 2 && k.Niveau == 7 && k.TypeEnseignement == 5
                                                   ? LibellesSixiemeAnnee(ids, ecole.AnneeScolaire)
                                                   : QHash<int, QString>();
    TListeUAA *uaa = nullptr; // read at the first pupil of a grouped option
    TClassesBulletins *definitions = parEleve && type == 4 && (k.Niveau == 6 || k.Niveau == 7) &&
                                             k.TypeEnseignement == 5
                                         ? ecole.GetClassesBulletins()
                                         : nullptr;
    bool option8408 = false;
    // In the LIKE patterns, % matches any run of characters. Type 2 reads the sixth-year pattern
    // for teaching type 2 alone, and type 6 reads a single pattern. For other types both hashes
    // stay empty, and the lookups in the loop give default values.
    if (anterieures && type == 2) {
        premiereSuperieure = PremieresReussites(ids, QStringLiteral("1%D3%5%"), false);
        if (classe.TypeEnseignement == 2)
            sixieme = PremieresReussites(ids, QStringLiteral("1%D3%6%"), true);
    } else if (anterieures && type == 6) {
        sixieme = PremieresReussites(ids, QStringLiteral("1D36%"), true);
    }
    for (TEleve *eleve : eleves) {
        if (!eleve)
            continue;
        const tEtudeEleve etude = eleve->GetEtude();
        const tInfoEleve info = eleve->GetInfo();
        TEleveCertificat e;
        e.EleveId = eleve->ELEVE_ID;
        e.Nom = eleve->NOM;
        e.Prenom = eleve->PRENOM;
        // Code 2 gives "F" and anything else "M", an unset 0 included. CodeSexe keeps the
        // difference: it is empty when the code is 0.
        e.Sexe = info.Sexe == 2 ? QStringLiteral("F") : QStringLiteral("M");
        e.CodeSexe = info.Sexe ? QString::number(info.Sexe) : QString();
        e.Matricule = eleve->GetMatriculeCle();
        e.NumRegNat = info.NISS;
        e.LieuNaissance = info.LIEU_NAISSANCE;
        e.CodePaysNaissance = info.CODE_PAYS_NAIS.trimmed();
        e.PaysNaissance = e.CodePaysNaissance;
        // A missing country counts as Belgium, so no brackets are printed after the place of birth
        // in that case.
        e.NeEnBelgique = e.CodePaysNaissance.isEmpty() ||
                         e.CodePaysNaissance.compare(QLatin1String("B"), Qt::CaseInsensitive) == 0 ||
                         e.CodePaysNaissance.compare(QLatin1String("BE"), Qt::CaseInsensitive) == 0;
        e.DateNaissance = eleve->NAISSANCE_DATE;
        e.DateInscription = etude.INSCRIPTION_DATE;
        e.DateCertificat = etude.DATE_CERTIFICAT;
        // Leaving on the last day of the year is not leaving early. The dates are compared without
        // their time, so an hour stored with one of them has no effect.
        e.SortiAvantFin = !etude.DATE_SORTIE.IsZero() && etude.DATE_SORTIE.ToDate() < fin.ToDate();
        e.Libre = etude.FlgDateLibre && !etude.DATE_LIBRE.IsZero();
        e.SousClasse = etude.SOUS_CLASSE.trimmed();
        e.DemandeRecouvrement = etude.FlgDemandeRecouvrement;
        // A text column used as a flag: blank and "0" both mean no exemption, any other text means
        // one.
        e.DispenseCG = !etude.DISPENSE_CG.trimmed().isEmpty() && etude.DISPENSE_CG.trimmed() != QLatin1String("0");
        e.OrientationEtude = eleve->Grille ? eleve->Grille->GetLibelleOfficiel() : QString();
        // The class's label fills in for the lists and annex A. OrientationEtude itself stays
        // empty, because ArbreCertificats relies on that to warn about the missing label.
        e.Subdivision = e.OrientationEtude.isEmpty() ? k.Orientation : e.OrientationEtude;
        e.CleAnnexe = eleve->GetCleAnnexe();
        e.Niveau = etude.NIVEAU;
        e.OptionSpecifique = etude.TYPE_OPTION_SPECIFIQUE;
        e.CodeDominante = etude.CODE_DOMINANTE.trimmed();
        e.CodeOptionGrp = etude.CODE_OPTION_GRP.trimmed();
        e.HeureOptionGrp = etude.HEURE_OPTION_GRP.trimmed();
        e.CodeEtnic = etude.CODE_ETNIC;
        e.Langue1 = etude.CODE_LANGUE;
        e.Langue2 = etude.CODE_LANGUE_2;
        e.Langue3 = etude.CODE_LANGUE_3;
        const QList<TDiplomeLu> diplomes = lus.value(e.EleveId);
        const QString grilleEleve = eleve->GRILLE_CODE.trimmed();
        if (parEleve) {
            // The class of the study row comes before the pupil's current class, and the level on
            // the next line falls back to the class's level when the study row has none.
            const QString code = etude.CLASSE_CODE.isEmpty() ? eleve->CLASSE_CODE : etude.CLASSE_CODE;
            const int niveau = e.Niveau > 0 ? e.Niveau : k.Niveau;
            e.SectionEleve = eleve->GetLibelleSection();
            e.FormeEnseignement2 = eleve->GetLibelleForme2();
            e.AnneeOfficielle = GridCodeToYearPhrase(code);
            // The wording is drawn from the class code when it can be read, and otherwise from the
            // level and the teaching type.
            if (e.AnneeOfficielle.isEmpty())
                e.AnneeOfficielle = StudyYearWords(niveau, k.TypeEnseignement);
            e.AnneeEtude3 = StudyYearLabelSeventh(niveau, k.TypeEnseignement, FormKindFromCode(code));
            // The grid's grouped option, read with the study row.
            const QString &option = e.CodeOptionGrp;
            if (!uaa && !option.isEmpty())
                uaa = ecole.GetListeUAA();
            if (uaa && !option.isEmpty()) {
                e.OrientationOption = uaa->GetLibelleOption(option);
                if (!e.OrientationOption.isEmpty()) {
                    uaa->ListeProfils(option, k.TypeEnseignement, niveau, ecole.AnneeScolaire, code, e.ProfilsOfferts);
                    // Cut to six because the certificate has six profile fields.
                    e.ProfilsOfferts = e.ProfilsOfferts.mid(0, 6);
                }
            }
            // Once one pupil has the option, the flag stays set, and the subjects of the class are
            // loaded after the loop.
            option8408 = option8408 || option == QLatin1String("8408");
            if (definitions)
                e.ModeleCPU = definitions->UtiliseModeleSetA(eleve->CLASSE_CODE, grilleEleve);
            e.OrientationEtudePrec = sixiemesAnnees.value(e.EleveId);
        }
        // A diploma counts when its year, class and grid are those of the pupil. Of those with the
        // requested type, the first one is taken: the three empty fields show that none has been
        // kept yet. ResultatGestion follows another rule, as the last diploma of type 5 replaces
        // the earlier ones.
        for (const TDiplomeLu &d : diplomes) {
            if (d.Annee != ecole.AnneeScolaire || d.ClasseCode != eleve->CLASSE_CODE || d.GrilleCode != grilleEleve)
                continue;
            if (d.Type == type && e.Resultat == 0 && e.SessionDiplome == 0 && e.Numero.isEmpty()) {
                e.Resultat = d.Resultat;
                e.SessionDiplome = d.Session;
                e.Numero = d.Numero;
                e.Profils = d.Profils;
            }
            if (d.Type == 5)
                e.ResultatGestion = d.Resultat;
        }
        // The last qualification, and the last one of an earlier year.
        for (auto it = diplomes.crbegin(); it != diplomes.crend(); ++it)
            if (it->Type == 4) {
                // The list is walked from the latest year back, so the first qualification met is
                // the last one obtained or refused, this year's included.
                e.AnneeDerniereQualification = it->Annee;
                e.ResultatDerniereQualification = it->Resultat;
                break;
            }
        // The search ends at the latest qualification of an earlier year, whatever its result. If
        // that one was refused, an older success is not used instead and the three fields keep
        // their defaults.
        for (auto it = diplomes.crbegin(); it != diplomes.crend(); ++it) {
            if (it->Type != 4 || it->Annee >= ecole.AnneeScolaire)
                continue;
            if (it->Resultat == 1 && ecole.Grilles)
                // Read through this year's grid of those codes: 0 and empty when none is taught.
                if (TGrille *g = ecole.Grilles->GetOrCreateGrille(it->ClasseCode, it->GrilleCode)) {
                    g->Ecole = &ecole;
                    e.NiveauQualificationPrec = g->GetNiveau();
                    e.SubdivisionQualificationPrec = g->GetLibelleOfficiel();
                    e.TypeEnseignementQualificationPrec = g->GetTypeEnseignement();
                }
            break;
        }
        // Only the transmission reads the earlier years.
        e.ReussitePremiereSuperieur = premiereSuperieure.value(e.EleveId).Inscription;
        // A pupil who is not in the hash gets a default entry: a default date and an empty option.
        e.InscriptionSixieme = sixieme.value(e.EleveId).Inscription;
        e.OptionSixieme = sixieme.value(e.EleveId).Option;
        k.Eleves.append(e);
    }
    // Placed after the loop because option8408 is known once all pupils have been seen. The
    // subjects serve the course names of that option, and the teachers serve the last section of
    // the annexes.
    if (annexes || option8408)
        MatieresEtProfesseurs(ecole, classe, k);
    return k;
}
