/*
 * Merges a "|"-separated employer file into the employer collection held in memory, then saves it.
 * Each line is parsed and checked in full by LitLigneSysfal before it may change an object, and a
 * refused line is reported while the others go on. Employers are matched by normalised name,
 * contacts by the same key within their employer. The objects change before the database does, so
 * TJournalSysfal notes earlier values and additions as the lines are applied. Saving and sector
 * linking share one transaction; if either throws, the journal restores the collection and the
 * exception goes on to the caller.
 */
#include "internships/ImportSysfal.h"

#include "core/Droits.h"
#include "core/SaveTransaction.h"
#include "core/base/TextRoutines.h"
#include "internships/Class_Stages.h"
#include "platform/Schema.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <array>
#include <memory>

namespace {

// The highest index read below is 32, for TUTEUR, so 33 pieces keep all the field accesses in
// range.
constexpr int kSysfalChampsMinimum = 33;
constexpr int kSysfalChampSalaries = 16;

// The file's fields of the employer, by column.
struct TChampEmployeur
{
    // Zero-based index in the split line; the refusal messages show this same number.
    int Champ;
    // Used only to look up the column's width in the schema.
    const char *Colonne;
    // A pointer to member lets one loop assign all the text fields, so a new field needs only a
    // new row in the table.
    QString TEmployeur::*Membre;
};
constexpr std::array<TChampEmployeur, 12> kSysfalChampsEmployeur{{
    {1, "NOM", &TEmployeur::NOM},
    {3, "RUE", &TEmployeur::RUE},
    {4, "NUMERO", &TEmployeur::NUMERO},
    {5, "BOITE", &TEmployeur::BOITE},
    {6, "CODE_POSTAL", &TEmployeur::CODE_POSTAL},
    {7, "LOCALITE", &TEmployeur::LOCALITE},
    {8, "PAYS", &TEmployeur::PAYS},
    {9, "TELEPHONE", &TEmployeur::TELEPHONE},
    {10, "FAX", &TEmployeur::FAX},
    {11, "GSM", &TEmployeur::GSM},
    {14, "COMPTE_BANCAIRE", &TEmployeur::COMPTE_BANCAIRE},
    {15, "COMMISION_PARIT", &TEmployeur::COMMISION_PARIT},
}};

// The contact's name has no row here, because it is joined from fields 19 and 20 and checked
// apart.
struct TChampContact
{
    int Champ;
    const char *Colonne;
    QString TResponsableEmployeur::*Membre;
};
constexpr std::array<TChampContact, 5> kSysfalChampsContact{{
    {21, "FONCTION", &TResponsableEmployeur::FONCTION},
    {32, "TUTEUR", &TResponsableEmployeur::TUTEUR},
    {28, "TELEPHONE", &TResponsableEmployeur::TELEPHONE},
    {29, "FAX", &TResponsableEmployeur::FAX},
    {30, "GSM", &TResponsableEmployeur::GSM},
}};

// The name as the model compares it.
QString CleNomSysfal(const QString &nom)
{
    // Both sides of a comparison must go through this: " Dupont " and "DUPONT" both give "DUPONT".
    // Blanks inside the name still count.
    return nom.trimmed().toUpper();
}

// Gives 0 for a column that is unknown or not text, which the callers take as no limit.
int LargeurSysfal(const char *table, const char *colonne)
{
    const ColumnDef *c = Schema::FindColumn(QString::fromLatin1(table), QString::fromLatin1(colonne));
    return c && c->type == ColType::Text ? c->size : 0;
}

// The values of one line, checked before anything changes.
struct TLigneSysfal
{
    QStringList Champs;
    int NombreSalaries = 0;
    QString NomContact;
};

// Empty when the line can be imported; else why not.
QString LitLigneSysfal(const QString &ligne, TLigneSysfal &lue)
{
    // The added bar makes the split return one more, empty, piece: "a|b" gives "a", "b" and "".
    // The size test below counts that piece.
    lue.Champs = QString(ligne + QLatin1Char('|')).split(QLatin1Char('|'));
    QStringList &f = lue.Champs;
    if (f.size() < kSysfalChampsMinimum)
        return QStringLiteral("elle compte %1 champs au lieu d'au moins %2")
            .arg(f.size())
            .arg(kSysfalChampsMinimum);
    // Trimmed before the tests, so padding neither hides an empty name nor counts towards a width.
    for (QString &champ : f)
        champ = champ.trimmed();
    if (f[1].isEmpty())
        return QStringLiteral("le nom de l'employeur est vide");
    // Sysfal leaves the number blank when it is not known.
    bool ok = true;
    // ok starts true because an empty field never reaches toInt: blank gives 0, "12" gives 12, and
    // "12 p." clears ok and refuses the line.
    lue.NombreSalaries = f[kSysfalChampSalaries].isEmpty() ? 0 : f[kSysfalChampSalaries].toInt(&ok);
    if (!ok)
        return QStringLiteral("le nombre de salariés « %1 » n'est pas un nombre entier")
            .arg(f[kSysfalChampSalaries]);
    // The outer trim removes the joining blank when one part is missing. With both parts empty the
    // result is empty, which ImportSysfal takes as no contact.
    lue.NomContact = QString(f[19] + QLatin1Char(' ') + f[20]).trimmed();
    // Cutting a value to its column would lose it without a word.
    static const std::array<int, kSysfalChampsEmployeur.size()> largeursEmployeur = [] {
        // Widths are looked up once, on the first line that gets this far, and share their index
        // with kSysfalChampsEmployeur.
        std::array<int, kSysfalChampsEmployeur.size()> l{};
        for (size_t i = 0; i < l.size(); ++i)
            l[i] = LargeurSysfal("EMPLOYEURS", kSysfalChampsEmployeur[i].Colonne);
        return l;
    }();
    static const std::array<int, kSysfalChampsContact.size()> largeursContact = [] {
        std::array<int, kSysfalChampsContact.size()> l{};
        for (size_t i = 0; i < l.size(); ++i)
            l[i] = LargeurSysfal("RESP_EMPLOYEURS", kSysfalChampsContact[i].Colonne);
        return l;
    }();
    static const int largeurNomContact = LargeurSysfal("RESP_EMPLOYEURS", "NOM");
    for (size_t i = 0; i < kSysfalChampsEmployeur.size(); ++i) {
        const int champ = kSysfalChampsEmployeur[i].Champ;
        if (largeursEmployeur[i] > 0 && f[champ].size() > largeursEmployeur[i])
            return QStringLiteral("le champ %1 dépasse %2 caractères").arg(champ).arg(largeursEmployeur[i]);
    }
    // The joined name is measured, not its parts: two parts of 20 characters make 41 with the
    // blank between them.
    if (largeurNomContact > 0 && lue.NomContact.size() > largeurNomContact)
        return QStringLiteral("le nom du contact dépasse %1 caractères").arg(largeurNomContact);
    for (size_t i = 0; i < kSysfalChampsContact.size(); ++i) {
        const int champ = kSysfalChampsContact[i].Champ;
        if (largeursContact[i] > 0 && f[champ].size() > largeursContact[i])
            return QStringLiteral("le champ %1 dépasse %2 caractères").arg(champ).arg(largeursContact[i]);
    }
    return QString();
}

// Searches this employer only, so the same name under two employers means two contacts. The first
// match wins; null when there is none.
TResponsableEmployeur *ContactNommeSysfal(TEmployeur &employeur, const QString &cle)
{
    TResponsablesEmployeurs *contacts = employeur.GetResponsables();
    for (int i = 0; i < contacts->Count(); ++i)
        if (CleNomSysfal(contacts->GetItem(i)->NOM) == cle)
            return contacts->GetItem(i);
    return nullptr;
}

// What the import changed in the shared collection, undone when the write
// fails: the window's employers must not keep rows the database refused.
class TJournalSysfal
{
public:
    // Must be called before the employer's fields are changed, since it copies them as they are
    // now.
    void Employeur(TEmployeur *e)
    {
        if (m_employeurs.contains(e))
            return;
        QStringList valeurs;
        // The values have no names, only an order; Annule walks ColonnesTexte the same way to put
        // them back.
        for (const auto &[colonne, champ] : TEmployeur::ColonnesTexte())
            valeurs << e->*champ;
        m_employeurs.insert(e, {valeurs, e->NOMBRE_SALARIE, e->State});
    }
    void Contact(TResponsableEmployeur *c)
    {
        // Same first-call rule as for employers. The order of the six values must match the
        // indexes 0 to 5 read in Annule; the 0 fills Nombre, which contacts do not use.
        if (!m_contacts.contains(c))
            m_contacts.insert(c,
                              {{c->NOM, c->FONCTION, c->TUTEUR, c->TELEPHONE, c->FAX, c->GSM}, 0, c->State});
    }
    void EmployeurAjoute(TEmployeur *e) { m_employeursAjoutes << e; }
    // The list is kept with the contact because undoing the addition has to remove it from that
    // very list.
    void ContactAjoute(TResponsablesEmployeurs *liste, TResponsableEmployeur *c)
    {
        m_contactsAjoutes << qMakePair(liste, c);
    }
    void LienAjoute(TSecteursActivitesEntreprise *liste, TSecteurActiviteEntreprise *l)
    {
        m_liensAjoutes << qMakePair(liste, l);
    }

    // Takes out the additions first, then restores the changed objects. Links and contacts go
    // before employers because their lists are reached through an employer, and a new employer is
    // deleted in the third loop.
    void Annule(TEmployeurs &employeurs)
    {
        for (const auto &[liste, lien] : std::as_const(m_liensAjoutes)) {
            // Remove has to come first, so that the list does not keep a pointer to a deleted
            // object.
            liste->Remove(lien);
            delete lien;
        }
        for (const auto &[liste, contact] : std::as_const(m_contactsAjoutes)) {
            liste->Remove(contact);
            delete contact;
        }
        for (TEmployeur *e : std::as_const(m_employeursAjoutes)) {
            employeurs.Remove(e);
            delete e;
        }
        for (auto it = m_employeurs.cbegin(); it != m_employeurs.cend(); ++it) {
            int i = 0;
            for (const auto &[colonne, champ] : TEmployeur::ColonnesTexte())
                it.key()->*champ = it->Valeurs.value(i++);
            it.key()->NOMBRE_SALARIE = it->Nombre;
            // The state goes back with the values, so the object is marked as it was before the
            // import.
            it.key()->State = it->Etat;
        }
        for (auto it = m_contacts.cbegin(); it != m_contacts.cend(); ++it) {
            TResponsableEmployeur *c = it.key();
            const QStringList &v = it->Valeurs;
            c->NOM = v[0];
            c->FONCTION = v[1];
            c->TUTEUR = v[2];
            c->TELEPHONE = v[3];
            c->FAX = v[4];
            c->GSM = v[5];
            c->State = it->Etat;
        }
    }

private:
    struct TAvant
    {
        QStringList Valeurs;
        int Nombre;
        TObjectState Etat;
    };
    // The keys are plain pointers that the journal does not own; the objects must outlive it or be
    // deleted by Annule itself.
    QHash<TEmployeur *, TAvant> m_employeurs;
    QHash<TResponsableEmployeur *, TAvant> m_contacts;
    QList<TEmployeur *> m_employeursAjoutes;
    QList<QPair<TResponsablesEmployeurs *, TResponsableEmployeur *>> m_contactsAjoutes;
    QList<QPair<TSecteursActivitesEntreprise *, TSecteurActiviteEntreprise *>> m_liensAjoutes;
};

} // namespace

QString TImportSysfalResultat::Resume() const
{
    // An error replaces the whole report, since the counts would all be zero.
    if (!Ok())
        return Erreur;
    QString texte =
        QStringLiteral("Import Sysfal terminé : %1 employeur(s) ajouté(s), %2 mis à jour ; "
                       "%3 contact(s) ajouté(s), %4 mis à jour ; %5 lien(s) vers un secteur d'activité.")
            .arg(EmployeursAjoutes)
            .arg(EmployeursMisAJour)
            .arg(ContactsAjoutes)
            .arg(ContactsMisAJour)
            .arg(LiensSecteurs);
    if (!LignesIgnorees.isEmpty())
        texte += QStringLiteral("\n\n%1 ligne(s) non importée(s) :\n").arg(LignesIgnorees.size()) +
                 LignesIgnorees.join(QLatin1Char('\n'));
    return texte;
}

TImportSysfalResultat ImportSysfal(TEmployeurs &employeurs, const QByteArray &contenu)
{
    // Comes first, so that a refusal leaves both the collection and the database untouched.
    ExigeDroit(TDroitEcriture{.Module = ModuleDroit::Stage});
    TImportSysfalResultat r;

    // The first employer of each name, as FindByNom would give it, without
    // scanning the whole list for each line.
    QHash<QString, TEmployeur *> parNom;
    parNom.reserve(employeurs.Count());
    // Runs backwards because insert replaces an earlier value: with one name at positions 2 and 7,
    // 7 goes in first and 2 then takes its place.
    for (int i = employeurs.Count() - 1; i >= 0; --i)
        parNom.insert(CleNomSysfal(employeurs.GetItem(i)->NOM), employeurs.GetItem(i));

    // Sets rather than counters: an employer named on three lines counts once, and one added by
    // this import is not also counted as updated.
    QSet<const TEmployeur *> ajoutes, misAJour;
    QSet<const TResponsableEmployeur *> contactsAjoutes, contactsMisAJour;
    TJournalSysfal journal;

    const QString texte = DecodeImportedText(contenu);
    const QStringList lignes = texte.split(QLatin1Char('\n'));
    // Index 0 is the header. Index 1 is the file's second line, hence n + 1 in the messages.
    for (int n = 1; n < lignes.size(); ++n) {
        QString ligne = lignes[n];
        if (ligne.endsWith(QLatin1Char('\r')))
            ligne.chop(1);
        if (ligne.trimmed().isEmpty())
            continue;
        // Counts refused lines too, but not blank ones.
        ++r.Lignes;
        TLigneSysfal lue;
        const QString refus = LitLigneSysfal(ligne, lue);
        if (!refus.isEmpty()) {
            r.LignesIgnorees << QStringLiteral("Ligne %1 : %2.").arg(n + 1).arg(refus);
            continue;
        }
        const QStringList &f = lue.Champs;

        TEmployeur *e = parNom.value(CleNomSysfal(f[1]));
        const bool nouveau = e == nullptr;
        std::unique_ptr<TEmployeur> cree;
        if (nouveau) {
            // cree owns the new employer until Add takes it; e only points at it while the fields
            // are filled.
            cree = std::make_unique<TEmployeur>();
            e = cree.get();
        } else if (!ajoutes.contains(e)) {
            // Has to precede the assignments below. An employer added by an earlier line needs no
            // entry, since Annule deletes it.
            journal.Employeur(e);
        }
        // Empty fields are copied as well, so a blank in the file clears the value held. NOM takes
        // the file's spelling.
        for (const TChampEmployeur &c : kSysfalChampsEmployeur)
            e->*c.Membre = f[c.Champ];
        e->NOMBRE_SALARIE = lue.NombreSalaries;
        if (nouveau) {
            e = employeurs.Add(std::move(cree));
            if (!e)
                continue; // the name was checked: not reached
            // Lets a later line with the same name update this employer instead of adding a second
            // one.
            parNom.insert(CleNomSysfal(e->NOM), e);
            ajoutes.insert(e);
            journal.EmployeurAjoute(e);
        } else {
            employeurs.Modifie(e);
            if (!ajoutes.contains(e))
                misAJour.insert(e);
        }

        // The employer is already merged at this point; only the contact step is skipped.
        if (lue.NomContact.isEmpty())
            continue;
        TResponsableEmployeur *c = ContactNommeSysfal(*e, CleNomSysfal(lue.NomContact));
        std::unique_ptr<TResponsableEmployeur> contactCree;
        if (!c) {
            contactCree = std::make_unique<TResponsableEmployeur>();
            c = contactCree.get();
        } else if (!ajoutes.contains(e) && !contactsAjoutes.contains(c)) {
            // Needed only for a contact held before the import under an employer held before it;
            // Annule deletes the others or lets them go with their employer.
            journal.Contact(c);
        }
        c->NOM = lue.NomContact;
        for (const TChampContact &champ : kSysfalChampsContact)
            c->*champ.Membre = f[champ.Champ];
        if (contactCree) {
            // c now points at the contact the list holds, or is null when it was not added, and
            // then nothing is counted or journaled.
            if ((c = e->GetResponsables()->Add(std::move(contactCree)))) {
                contactsAjoutes.insert(c);
                // A new employer's contacts go with it.
                if (!ajoutes.contains(e))
                    journal.ContactAjoute(e->GetResponsables(), c);
            }
        } else if (e->GetResponsables()->Modifie(c) && !contactsAjoutes.contains(c)) {
            contactsMisAJour.insert(c);
        }
    }

    // The lines are already applied in memory here, so a failure in this block has to undo them as
    // well.
    try {
        TSaveTransaction transaction;
        // Employers are saved before the links that hang from them are built.
        employeurs.Save();
        // Sectors follow the joint committee of every employer, imported or not.
        TSecteursActivites *secteurs = employeurs.GetSecteursActivites();
        QList<TSecteurActivite *> trouves;
        for (int i = 0; i < employeurs.Count(); ++i) {
            TEmployeur *e = employeurs.GetItem(i);
            if (e->COMMISION_PARIT.trimmed().isEmpty())
                continue;
            secteurs->FindByCommissionParitaire(e->COMMISION_PARIT, trouves);
            if (trouves.isEmpty())
                continue;
            TSecteursActivitesEntreprise *liens = e->GetSecteurs();
            for (TSecteurActivite *s : trouves) {
                auto lien = std::make_unique<TSecteurActiviteEntreprise>();
                lien->Id = s->Id;
                lien->Secteur = s;
                // Only a link that Add returns is counted and journaled; for a null there is
                // nothing to undo.
                if (TSecteurActiviteEntreprise *ajoute = liens->Add(std::move(lien))) {
                    ++r.LiensSecteurs;
                    journal.LienAjoute(liens, ajoute);
                }
            }
            // Still inside the transaction, so a failure on one employer's links also prevents the
            // commit of the employers saved above.
            liens->Save();
        }
        transaction.Commit();
    } catch (...) {
        // Leaving the try block has already destroyed the transaction, uncommitted unless Commit
        // itself was reached, before the objects are put back.
        journal.Annule(employeurs);
        // Passes on the same exception; the result r is lost with its counts.
        throw;
    }

    r.EmployeursAjoutes = int(ajoutes.size());
    r.EmployeursMisAJour = int(misAJour.size());
    r.ContactsAjoutes = int(contactsAjoutes.size());
    r.ContactsMisAJour = int(contactsMisAJour.size());
    return r;
}

// An unreadable file is returned in Erreur, which Resume then shows, whereas errors raised by
// ImportSysfal reach the caller as exceptions.
TImportSysfalResultat ImportSysfalFichier(TEmployeurs &employeurs, const QString &chemin)
{
    QFile fichier(chemin);
    if (!fichier.open(QIODevice::ReadOnly)) {
        TImportSysfalResultat r;
        r.Erreur =
            QStringLiteral("Le fichier « %1 » ne peut pas être lu : %2").arg(chemin, fichier.errorString());
        return r;
    }
    return ImportSysfal(employeurs, fichier.readAll());
}
