/*
 * Reads meal movements from a kiosk's text file, finds which of them have no meal row on a chosen
 * day, and writes the missing rows. LitMouvementsRecup parses the bytes into movements and error
 * texts; AjouteMouvements and SetDate, in either order, supply the two sides that MatchMovements
 * pairs. RepasId carries the result: 0 means no row was found, and Ecrit marks a row this object
 * wrote itself. RecordMissingMeals pairs once more inside its transaction before it adds anything,
 * so the count from Manquants may differ from what it writes.
 */
#include "kiosks/RecupRepasBorne.h"

#include "core/Droits.h"
#include "core/TransactionArgent.h"
#include "core/base/Clock.h"
#include "core/base/ComputerFacts.h"
#include "core/base/TextRoutines.h"
#include "kiosks/JournalBorne.h"
#include "meals/Class_RepasEleves.h"
#include "model/school/QUIOCLASSE.h"

#include <QDate>
#include <QTime>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kRecupChamps = 5;

// A UTF-8 byte order mark decides the encoding; without one each byte is taken as one Windows-1252
// character, so accented UTF-8 text lacking the mark would come out as two or more characters per
// letter.
QString RecupDecode(const QByteArray &octets)
{
    if (octets.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(octets.mid(3));
    QString texte;
    texte.reserve(octets.size());
    for (char b : octets)
        texte.append(Cp1252Char(static_cast<unsigned char>(b)));
    return texte;
}

// A whole number above 0, nothing around it.
bool RecupEntier(const QString &texte, int &valeur)
{
    const QString t = texte.trimmed();
    // The digit test refuses signs, inner spaces and non-ASCII digits, which isDigit alone would
    // let through. A number too large for int, such as 2147483648, passes here and is refused by
    // toInt below.
    if (t.isEmpty() ||
        !std::all_of(t.begin(), t.end(), [](QChar c) { return c.isDigit() && c.unicode() < 128; }))
        return false;
    bool ok = false;
    valeur = t.toInt(&ok);
    return ok && valeur > 0;
}

// "DD/MM/YY": the kiosk's two-digit year is of this century.
bool RecupDate(const QString &texte, TDateTime &date)
{
    const QString t = texte.trimmed();
    // The fixed length makes the three cuts below valid: "05/09/24" gives 05, 09 and 24, hence 5
    // September 2024, while "5/9/24" is refused.
    if (t.size() != 8 || t[2] != QLatin1Char('/') || t[5] != QLatin1Char('/'))
        return false;
    int jour = 0, mois = 0, an = 0;
    const QString parts[] = {t.mid(0, 2), t.mid(3, 2), t.mid(6, 2)};
    for (const QString &p : parts)
        if (!std::all_of(p.begin(), p.end(), [](QChar c) { return c.isDigit() && c.unicode() < 128; }))
            return false;
    jour = parts[0].toInt();
    mois = parts[1].toInt();
    an = 2000 + parts[2].toInt();
    // Catches days that have the right form but do not exist, such as 31/02/24.
    const QDate d(an, mois, jour);
    if (!d.isValid())
        return false;
    date = TDateTime::FromDate(d);
    return true;
}

// Seconds are optional: "12:05" fails the first format, passes the second and becomes 12:05:00.
// The output is left untouched on failure.
bool RecupHeure(const QString &texte, TDateTime &heure)
{
    const QString t = texte.trimmed();
    QTime h = QTime::fromString(t, QStringLiteral("H:mm:ss"));
    if (!h.isValid())
        h = QTime::fromString(t, QStringLiteral("H:mm"));
    if (!h.isValid())
        return false;
    heure = TDateTime::EncodeTime(h.hour(), h.minute(), h.second());
    return true;
}

QString RecupErreur(const QString &fichier, int ligne, const QString &motif)
{
    return QStringLiteral("Fichier « %1 », ligne %2 : %3").arg(fichier).arg(ligne).arg(motif);
}

// The key holds pupil, meal type and whole day number; cost and time stay out of it, and the
// remaining fields keep their defaults. The floor drops any time of day.
TCleRepas RecupCle(const TMouvementRecup &m, TDateTime jour)
{
    TCleRepas c;
    c.EleveId = m.EleveId;
    c.TypeId = m.TypeRepasId;
    c.Jour = qint64(std::floor(jour.Value()));
    return c;
}

} // namespace

// A faulty line yields one error, for the first field that fails, and is skipped; the lines after
// it are still read. The caller therefore can get movements and errors together.
TLectureMouvementsRecup LitMouvementsRecup(const QByteArray &octets, const QString &fichier)
{
    TLectureMouvementsRecup lecture;
    QString texte = RecupDecode(octets);
    // The pair must be replaced before the lone CR, otherwise each CR LF would become two line
    // breaks and the line numbers in the errors would be wrong.
    texte.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    texte.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lignes = texte.split(QLatin1Char('\n'));
    // The first line is the header.
    for (int i = 1; i < lignes.size(); ++i) {
        const QString &ligne = lignes[i];
        if (ligne.trimmed().isEmpty())
            continue;
        const int numero = i + 1;
        const QStringList champs = ligne.split(QLatin1Char(';'));
        if (champs.size() < kRecupChamps) {
            lecture.Erreurs << RecupErreur(
                fichier, numero, QStringLiteral("%1 champ(s) au lieu de 5 au moins").arg(champs.size()));
            continue;
        }
        TMouvementRecup m;
        // Fields after the fifth are accepted and dropped.
        m.Champs = champs.mid(0, kRecupChamps);
        if (!RecupEntier(champs[0], m.EleveId)) {
            lecture.Erreurs << RecupErreur(
                fichier, numero,
                QStringLiteral("l'identifiant de l'élève « %1 » n'est pas un nombre "
                               "entier positif")
                    .arg(champs[0].trimmed()));
            continue;
        }
        if (!RecupEntier(champs[1], m.TypeRepasId)) {
            lecture.Erreurs << RecupErreur(
                fichier, numero,
                QStringLiteral("le type de repas « %1 » n'est pas un nombre entier "
                               "positif")
                    .arg(champs[1].trimmed()));
            continue;
        }
        bool ok = false;
        m.Cout = Currency::FromString(champs[2], &ok);
        if (!ok) {
            lecture.Erreurs << RecupErreur(
                fichier, numero,
                QStringLiteral("le coût « %1 » n'est pas un montant (quatre décimales "
                               "au plus)")
                    .arg(champs[2].trimmed()));
            continue;
        }
        if (!RecupDate(champs[3], m.Date)) {
            lecture.Erreurs << RecupErreur(
                fichier, numero,
                QStringLiteral("la date « %1 » n'est pas une date JJ/MM/AA").arg(champs[3].trimmed()));
            continue;
        }
        if (!RecupHeure(champs[4], m.Heure)) {
            lecture.Erreurs << RecupErreur(
                fichier, numero,
                QStringLiteral("l'heure « %1 » n'est pas une heure HH:MM:SS").arg(champs[4].trimmed()));
            continue;
        }
        lecture.Mouvements << m;
    }
    return lecture;
}

TRecupRepasBorne::TRecupRepasBorne(int anneeScolaire, TDatabase *db) : m_annee(anneeScolaire), m_db(db) {}

TRecupRepasBorne::~TRecupRepasBorne() = default;

// Changes the day and pairs again. Movements of other days stay in the list, so returning to their
// day makes them count again.
void TRecupRepasBorne::SetDate(TDateTime jour)
{
    // The time is cut off because MatchMovements compares this value for equality with each
    // movement's date.
    m_jour = DateOnly(jour);
    // Read first: a failed read keeps the day shown before.
    auto repas = std::make_unique<TRepasDateDuJour>(m_annee, m_jour, false, m_db);
    m_repas = std::move(repas);
    for (TMouvementRecup &m : m_mouvements)
        if (!m.Ecrit)
            m.RepasId = 0;
    MatchMovements();
}

// Appends to what is already there, without looking for duplicates. The incoming RepasId and Ecrit
// are reset, since they only have meaning for the pairing done by this object.
void TRecupRepasBorne::AjouteMouvements(const QList<TMouvementRecup> &mouvements)
{
    for (TMouvementRecup m : mouvements) {
        m.RepasId = 0;
        m.Ecrit = false;
        m_mouvements << m;
    }
    MatchMovements();
}

// Rebuilds the pairing from nothing for all movements not written here, so it can be called after
// any change of day, rows or movements. The lists lignes and ids run in parallel, as do mouvements
// and indexMouvements, which lead from a pair back to the row and the movement.
void TRecupRepasBorne::MatchMovements()
{
    QList<TCleRepas> lignes;
    QList<int> ids;
    if (m_repas)
        for (int i = 0; i < m_repas->Count(); ++i) {
            const TRepasEleve *r = m_repas->GetItem(i);
            lignes << CleRepas(*r, false);
            ids << r->Id;
        }
    // Rows the repair wrote are theirs already.
    QList<int> indexMouvements;
    QList<TCleRepas> mouvements;
    for (int i = 0; i < m_mouvements.size(); ++i) {
        TMouvementRecup &m = m_mouvements[i];
        m.AutreJour = DateOnly(m.Date) != m_jour;
        if (m.Ecrit) {
            const int at = int(ids.indexOf(m.RepasId));
            // The key is blanked rather than removed, so that positions in lignes still agree with
            // ids. Parsed identifiers are above 0, so no movement has this key, and the row cannot
            // be taken by a second one.
            if (at >= 0)
                lignes[at] = TCleRepas{-1, -1, -1, -1, -1};
            continue;
        }
        m.RepasId = 0;
        if (m.AutreJour || !m_repas)
            continue;
        indexMouvements << i;
        mouvements << RecupCle(m, m_jour);
    }
    // For each movement, the result gives a position in lignes, or a negative value when it has no
    // partner; that movement keeps RepasId 0 and counts as missing.
    const QList<int> paires = ApparieRepas(mouvements, lignes);
    for (int k = 0; k < paires.size(); ++k)
        if (paires[k] >= 0)
            m_mouvements[indexMouvements[k]].RepasId = ids[paires[k]];
}

int TRecupRepasBorne::Manquants() const
{
    int n = 0;
    for (const TMouvementRecup &m : m_mouvements)
        if (!m.AutreJour && m.RepasId == 0)
            ++n;
    // Before a day has been read, nothing can be called missing.
    return m_repas ? n : 0;
}

// Writes one row per missing movement of the day, all or none, and returns how many. RepasId and
// Ecrit change only after the commit, so after a failed save the same movements are still missing
// and the call can be repeated.
int TRecupRepasBorne::RecordMissingMeals(const QString &machine, const QString &version)
{
    if (!m_repas)
        return 0;
    // Meals are charged to the meal account: asked before the money lock.
    ExigeDroit(TDroitEcriture{.Module = ModuleDroit::Repas, .Compte = TCompteDroit::Repas});
    const QString poste = machine.isEmpty() ? GetComputerNameStr() : machine;
    const QString programme = version.isEmpty() ? GetVersionApplication() : version;
    QList<QPair<int, TRepasEleve *>> ajoutes;
    try {
        TTransactionArgent transaction;
        // The day read again under the money lock: a row a kiosk's replay or
        // another workstation wrote since the list was paired is paired now,
        // not written twice.
        m_repas = std::make_unique<TRepasDateDuJour>(m_annee, m_jour, false, m_db);
        MatchMovements();
        // Taken once, so that all rows of one repair carry the same moment. DATE_REPAS and
        // HEURE_REPAS hold the meal's own day and time instead.
        const TDateTime maintenant = Clock::Now();
        for (int i = 0; i < m_mouvements.size(); ++i) {
            const TMouvementRecup &m = m_mouvements[i];
            if (m.AutreJour || m.RepasId != 0)
                continue;
            auto *r = new TRepasEleve;
            r->ELEVE_ID = m.EleveId;
            r->REPAS_TYPE_ID = m.TypeRepasId;
            r->PERSONNEL_ID = 0;
            r->COUT = m.Cout;
            r->DATE_REPAS = m_jour;
            r->HEURE_REPAS = m.Heure;
            r->FLG_REPAS_PRIS = true;
            r->DATE_REPAS_PRIS = maintenant;
            r->TYPE_REPAS_PRIS = 1;
            r->MACHINE_PRIS = poste;
            r->VERSION_QUIO = programme;
            r->CODE_USER = QStringLiteral("Reparation");
            r->ANNEE_SCOLAIRE = m_annee;
            m_repas->Add(r);
            // The position is kept beside the row because the new Id can be handed to its movement
            // only once saving has succeeded.
            ajoutes << qMakePair(i, r);
        }
        // Leaves without a commit, as the second pairing found a row for every movement of the
        // day.
        if (ajoutes.isEmpty())
            return 0;
        m_repas->Save();
        transaction.Commit();
    } catch (...) {
        // The rollback gave the rows back as new: no later save may write them.
        for (const auto &[i, r] : std::as_const(ajoutes))
            if (m_repas->Items.contains(r))
                m_repas->Delete(r);
        throw;
    }
    for (const auto &[i, r] : std::as_const(ajoutes)) {
        m_mouvements[i].RepasId = r->Id;
        m_mouvements[i].Ecrit = true;
    }
    return int(ajoutes.size());
}
