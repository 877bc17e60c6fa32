#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class QTreeWidget;
class QWidget;
class TBaseObject;
class TEcole;
class TEleve;
class TParent;

// The connection letters of the online platform: the data trees the report
// builder prints (one top-level item a letter, its name=value lines as in
// documents/ui/ReportTreeItems.h), and the three ways out.

// The per-account lines of the new letters and of the mail.
QStringList FillLetterPairs(TEcole &ecole, const TParent &compte);

// Old letters: `liste` holds accounts (destinataire 0) or pupils
// (destinataire 1), each with its text; a pupil (not a TBaseObject) is
// given by an object whose Id is his ELEVE_ID. An empty list: "Aucune information
// sélectionnée" and nothing else. Shows the preview; false when nothing
// was shown.
bool PrintConnectionLetters(QWidget *parent, TEcole &ecole, const QList<QPair<QString, TBaseObject *>> &liste,
                            int destinataire);
// New letters over the school's user documents 112 (secondary) and 113
// (fundamental); a missing 112 is refused with a message naming it.
bool PrintNewConnectionLetters(QWidget *parent, TEcole &ecole, const QList<TParent *> &comptes);
// One mail a parent through the generic e-mail window. `eleveDeLigne`
// gives, for an account ticked under a pupil's row, that pupil (NomEleve,
// ClasseEleve of its letter).
bool MailConnectionLetters(QWidget *parent, TEcole &ecole, const QList<TParent *> &comptes,
                           const QList<QPair<TParent *, TEleve *>> &eleveDeLigne = {});

// ---- The pieces the entry points are made of (nothing is shown).

// An RTF-safe text: backslash, "{" and "}" escaped, a line break as \line,
// any non-ASCII character as \uN? (UTF-16 units, N signed as RTF wants it).
QString EchappeRtf(const QString &texte);

// The platform's public address: `webUrl` with every `labelApi` replaced by
// `labelPublic` (unchanged when either label is empty).
QString AdressePubliqueLumeval(const QString &webUrl, const QString &labelApi, const QString &labelPublic);
// The same with the deployment settings "DomaineApiPlateforme" and
// "DomainePublicPlateforme" (nothing replaced when unset).
QString AdressePubliqueLumeval(const QString &webUrl);

// The report-wide variables of the old letters (destinataire 0 parents,
// 1 pupils), with the texts the templates print: "Salutation" and
// "PhraseWeb".
QStringList VariablesLettresAnciennes(int destinataire);
// One top-level item a letter, in list order; entries that are not of the
// kind asked (or pupils outside the year) are skipped. Raises
// Secrets::ESecretError when a password cannot be deciphered here.
void RemplitLettresAnciennes(QTreeWidget *arbre, TEcole &ecole, const QList<QPair<QString, TBaseObject *>> &liste,
                             int destinataire);
// The global pairs of the new letters and of the mail (no COORDONNEE).
QStringList PairesGlobalesLettres();

// The one rule choosing a letter's body, for print and mail: true (the
// fundamental document) only when no secondary pupil is among its pupils
// and one is fundamental.
bool LettreFondamentale(const QStringList &paires);

// The school's letter models: 112 (secondary, and the fallback) and 113
// (fundamental; 112's text when missing). False with a French message when
// 112 does not exist.
struct TModelesLettreConnexion
{
    QByteArray secondaire;
    QByteArray fondamental;
    bool coordonnee = false; // the second document's address flag
};
bool LitModelesLettreConnexion(TModelesLettreConnexion &modeles, QString &erreur);

// The RTF model with every [Name] replaced, in one pass (a value is never
// read again for fields), by the letter's pair, else the global pair, the
// value RTF-escaped; unknown names stay as they are.
QByteArray RemplitModeleLettre(const QByteArray &modele, const QStringList &paires, const QStringList &globales);

// The mail tree: one item a letter (AjouteLettreMail), its fields the
// letter's pairs plus NomEleve and ClasseEleve, its document the filled
// model. False with a French message when 112 is missing (tree untouched).
bool RemplitLettresMail(QTreeWidget *arbre, TEcole &ecole, const QList<TParent *> &comptes,
                        const QList<QPair<TParent *, TEleve *>> &eleveDeLigne, QString &erreur);

// The templates (the report engine's JSON) of the old and new letters.
QByteArray ModeleLettreAncienne(int destinataire);
QByteArray ModeleLettreNouvelle();
