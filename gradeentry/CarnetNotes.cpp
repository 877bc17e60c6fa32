/*
 * Carries a teacher's grades out to a folder of fixed-size records and brings edited grades back
 * into the report cards. On the way out, CreeCarnetNotes flattens the teacher's tree into pupil
 * nodes, turns them into records and has WriteGradebook encode them beside the offline program. On
 * the way back, RecupereCarnetNotes decodes the grades file whole, and AppliqueCotesCarnet
 * compares each record with the stored line and saves the differences in one transaction. Both
 * directions depend on the same byte offsets, so a layout change must touch Encode, Decode and the
 * size constants together.
 */
#include "gradeentry/CarnetNotes.h"

#include "core/ConstantLists.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/SaveTransaction.h"
#include "core/base/Clock.h"
#include "core/base/TextRoutines.h"
#include "gradeentry/ArbreProfesseur.h"
#include "gradeentry/PlanColonnes.h"
#include "gradeentry/VerrouillagePeriodes.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/evaluation/Class_ProfsBulletin.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <QSettings>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Fixes the byte order whatever the machine: 258 is stored as 02 01 00 00. The Qt call copies
// bytes, so the destination needs no alignment.
void CarnetEcritEntier(char *o, int v)
{
    qToLittleEndian<qint32>(v, o);
}

int CarnetLitEntier(const char *o)
{
    return qFromLittleEndian<qint32>(o);
}

// The text's characters as Windows-1252 codes, cut to `room` characters; a
// character outside the code page (a pair of surrogates is one) is "?".
QByteArray CarnetOctets(const QString &texte, int room)
{
    // The limit is tested on the bytes produced, not on the QChars read, so a surrogate pair uses
    // one place of the room instead of two.
    QByteArray octets;
    for (qsizetype i = 0; i < texte.size() && octets.size() < room; ++i) {
        const QChar c = texte.at(i);
        if (c.isHighSurrogate() && i + 1 < texte.size() && texte.at(i + 1).isLowSurrogate()) {
            // Steps over the low half, which would otherwise give a second "?" on the next turn.
            ++i;
            octets.append('?');
            continue;
        }
        const int code = Cp1252Code(c);
        octets.append(code < 0 ? '?' : static_cast<char>(code));
    }
    return octets;
}

// A length byte, then `room` bytes: the text and zeros.
void CarnetEcritTexte(char *o, const QString &texte, int room)
{
    // Only the length and the text are written here. The zeros after them come from the caller's
    // buffer, which must already be zero-filled and have room + 1 bytes at this position.
    const QByteArray octets = CarnetOctets(texte, room);
    o[0] = static_cast<char>(octets.size());
    std::memcpy(o + 1, octets.constData(), static_cast<std::size_t>(octets.size()));
}

// Returns false at the first bad byte, with the text possibly half filled, so a caller must not
// use it after a failure.
bool CarnetLitTexte(const char *o, int room, QString &texte)
{
    // Read as unsigned: a byte of 200 taken as a signed char would be negative and pass the test
    // against the room.
    const int longueur = static_cast<unsigned char>(o[0]);
    // Tested before any character is read, so a wrong length cannot run into the next field or
    // past the record.
    if (longueur > room)
        return false;
    texte.clear();
    texte.reserve(longueur);
    for (int i = 1; i <= longueur; ++i) {
        // No text of the program holds a NUL, and the server would refuse it.
        if (o[i] == '\0')
            return false;
        texte.append(Cp1252Char(static_cast<unsigned char>(o[i])));
    }
    return true;
}

} // namespace

namespace CodecCarnet {

// Gives the result of writing and rereading a text without building a record. AppliqueCotesCarnet
// passes stored values through it so that both sides of its comparison have suffered the same
// losses.
QString TexteLu(const QString &texte, int room)
{
    const QByteArray octets = CarnetOctets(texte, room);
    QString lu;
    lu.reserve(octets.size());
    for (const char c : octets)
        lu.append(Cp1252Char(static_cast<unsigned char>(c)));
    return lu;
}

// Five integers fill bytes 0 to 19. Each text takes its room plus a length byte, so the next ones
// start at 20, 27 and 34; the last ends at 34 + 101 = 135, and one zero byte completes the 136.
QByteArray Encode(const TCoteCarnet &r)
{
    QByteArray b(kTailleCoteCarnet, '\0');
    char *o = b.data();
    CarnetEcritEntier(o + 0, r.EleveId);
    CarnetEcritEntier(o + 4, r.BulletinId);
    CarnetEcritEntier(o + 8, r.PeriodeNum);
    CarnetEcritEntier(o + 12, r.MatiereId);
    CarnetEcritEntier(o + 16, r.MatiereClasseId);
    CarnetEcritTexte(o + 20, r.Cote, 6);
    CarnetEcritTexte(o + 27, r.CoteComportement, 6);
    CarnetEcritTexte(o + 34, r.Remarques, 100);
    return b;
}

// The texts leave gaps before the integers that follow: the class ends at 8 + 21 = 29 and the next
// number starts at 32, the name ends at 36 + 41 = 77 and the next starts at 80. The zero fill
// covers those gaps.
QByteArray Encode(const TEleveCarnet &r)
{
    QByteArray b(kTailleEleveCarnet, '\0');
    char *o = b.data();
    CarnetEcritEntier(o + 0, r.NumeroMatiere);
    CarnetEcritEntier(o + 4, r.MatiereId);
    CarnetEcritTexte(o + 8, r.Classe, 20);
    CarnetEcritEntier(o + 32, r.EleveId);
    CarnetEcritTexte(o + 36, r.Nom, 40);
    CarnetEcritEntier(o + 80, r.BulletinClasseId);
    return b;
}

// The label ends at 8 + 41 = 49, where the flag byte sits; bytes 50 and 51 stay zero. The two
// floats start at 52 and 56, and the double at 60 ends the record at 68.
QByteArray Encode(const TBulletinCarnet &r)
{
    QByteArray b(kTailleBulletinCarnet, '\0');
    char *o = b.data();
    CarnetEcritEntier(o + 0, r.BulletinClasseId);
    CarnetEcritEntier(o + 4, r.PeriodeNum);
    CarnetEcritTexte(o + 8, r.Libelle, 40);
    o[49] = r.Comportement ? 1 : 0;
    o[50] = 0;
    // The bit pattern is stored, not a rounded number, so Decode gets back the same value: 1.0f is
    // 3F800000 in hexadecimal and is written 00 00 80 3F.
    qToLittleEndian<quint32>(std::bit_cast<quint32>(r.CoteTotal), o + 52);
    qToLittleEndian<quint32>(std::bit_cast<quint32>(r.CoteComportement), o + 56);
    qToLittleEndian<quint64>(std::bit_cast<quint64>(r.DateFin), o + 60);
    return b;
}

// The label ends at 4 + 41 = 45; three zero bytes bring the record to 48.
QByteArray Encode(const TMatiereCarnet &r)
{
    QByteArray b(kTailleMatiereCarnet, '\0');
    char *o = b.data();
    CarnetEcritEntier(o + 0, r.Numero);
    CarnetEcritTexte(o + 4, r.Libelle, 40);
    return b;
}

// The numbers are assigned before the texts are checked, so a record for which this returns false
// is partly filled and has to be dropped, as ReadGradebook does.
bool Decode(const char *o, TCoteCarnet &r)
{
    r.EleveId = CarnetLitEntier(o + 0);
    r.BulletinId = CarnetLitEntier(o + 4);
    r.PeriodeNum = CarnetLitEntier(o + 8);
    r.MatiereId = CarnetLitEntier(o + 12);
    r.MatiereClasseId = CarnetLitEntier(o + 16);
    return CarnetLitTexte(o + 20, 6, r.Cote) && CarnetLitTexte(o + 27, 6, r.CoteComportement) &&
           CarnetLitTexte(o + 34, 100, r.Remarques);
}

bool Decode(const char *o, TEleveCarnet &r)
{
    r.NumeroMatiere = CarnetLitEntier(o + 0);
    r.MatiereId = CarnetLitEntier(o + 4);
    r.EleveId = CarnetLitEntier(o + 32);
    r.BulletinClasseId = CarnetLitEntier(o + 80);
    return CarnetLitTexte(o + 8, 20, r.Classe) && CarnetLitTexte(o + 36, 40, r.Nom);
}

bool Decode(const char *o, TBulletinCarnet &r)
{
    r.BulletinClasseId = CarnetLitEntier(o + 0);
    r.PeriodeNum = CarnetLitEntier(o + 4);
    // Any non-zero byte counts as true, though Encode writes only 0 or 1.
    r.Comportement = o[49] != 0;
    r.CoteTotal = std::bit_cast<float>(qFromLittleEndian<quint32>(o + 52));
    r.CoteComportement = std::bit_cast<float>(qFromLittleEndian<quint32>(o + 56));
    r.DateFin = std::bit_cast<double>(qFromLittleEndian<quint64>(o + 60));
    return CarnetLitTexte(o + 8, 40, r.Libelle);
}

bool Decode(const char *o, TMatiereCarnet &r)
{
    r.Numero = CarnetLitEntier(o + 0);
    return CarnetLitTexte(o + 4, 40, r.Libelle);
}

} // namespace CodecCarnet

// Both separators are recognised at the end, so "D:\" is not given a second one: it yields
// "D:\Cote.txt", while "D:\notes" yields "D:\notes/Cote.txt", which Windows accepts.
QString FichierCarnet(const QString &dossier, const QString &nom)
{
    if (dossier.endsWith(QLatin1Char('/')) || dossier.endsWith(QLatin1Char('\\')))
        return dossier + nom;
    return dossier + QLatin1Char('/') + nom;
}

namespace {

// The size given only reserves memory; the length of the file comes from what Encode returns. An
// empty list gives an empty file, which ReadGradebook accepts as zero records.
template <class T> QByteArray CarnetFichier(const QList<T> &records, int taille)
{
    QByteArray b;
    b.reserve(records.size() * taille);
    for (const T &r : records)
        b.append(CodecCarnet::Encode(r));
    return b;
}

QString CarnetDossierAbsent(const QString &dossier)
{
    return QStringLiteral("Le dossier « %1 » n'existe pas. Veuillez choisir une autre destination.")
        .arg(dossier);
}

} // namespace

QString WriteGradebook(const QString &dossier, const TCarnetNotes &carnet, const QByteArray &programme)
{
    if (!QFileInfo(dossier).isDir())
        return CarnetDossierAbsent(dossier);
    const std::pair<QString, QByteArray> fichiers[] = {
        {kFichierPupitrelle, programme},
        {kFichierCotes, CarnetFichier(carnet.Cotes, kTailleCoteCarnet)},
        {kFichierEleves, CarnetFichier(carnet.Eleves, kTailleEleveCarnet)},
        {kFichierBulletins, CarnetFichier(carnet.Bulletins, kTailleBulletinCarnet)},
        {kFichierMatieres, CarnetFichier(carnet.Matieres, kTailleMatiereCarnet)},
    };
    // Every copy is written before any replaces its file: a folder that
    // refuses one leaves the five files as they were.
    std::vector<std::unique_ptr<QSaveFile>> copies;
    for (const auto &[nom, octets] : fichiers) {
        const QString chemin = FichierCarnet(dossier, nom);
        auto copie = std::make_unique<QSaveFile>(chemin);
        // A short write counts as a failure too. Returning here destroys the copies not yet
        // committed, and QSaveFile then discards its temporary files without touching the targets.
        if (!copie->open(QIODevice::WriteOnly) || copie->write(octets) != octets.size())
            return QStringLiteral(
                       "Impossible d'écrire le fichier « %1 » : le dossier n'est pas accessible en "
                       "écriture ou le support est plein. Aucun fichier n'a été créé.")
                .arg(chemin);
        copies.push_back(std::move(copie));
    }
    for (const auto &copie : copies)
        if (!copie->commit())
            return QStringLiteral("Impossible d'enregistrer le fichier « %1 ».").arg(copie->fileName());
    return {};
}

QString ReadGradebook(const QString &dossier, QList<TCoteCarnet> &cotes)
{
    // Emptied first, so that each error return below leaves the caller with no records from an
    // earlier read.
    cotes.clear();
    const QString chemin = FichierCarnet(dossier, kFichierCotes);
    QFile fichier(chemin);
    if (!fichier.open(QIODevice::ReadOnly))
        return QStringLiteral(
                   "Le fichier « %1 » est introuvable ou illisible. Aucune note n'a été récupérée.")
            .arg(chemin);
    const QByteArray octets = fichier.readAll();
    // There is no header to check, so the size is the first test of the format: 408 bytes are
    // three records, 410 are refused.
    if (octets.size() % kTailleCoteCarnet != 0)
        return QStringLiteral("Le fichier « %1 » n'est pas un carnet de notes valide : sa taille (%2 octets) "
                              "n'est pas un multiple de %3. Aucune note n'a été récupérée.")
            .arg(chemin)
            .arg(octets.size())
            .arg(kTailleCoteCarnet);
    // Records gather in a local list and reach the caller only once the last one has decoded; a
    // bad record in the middle therefore yields none of them.
    QList<TCoteCarnet> lues;
    lues.reserve(octets.size() / kTailleCoteCarnet);
    for (qsizetype at = 0; at < octets.size(); at += kTailleCoteCarnet) {
        TCoteCarnet r;
        if (!CodecCarnet::Decode(octets.constData() + at, r))
            return QStringLiteral(
                       "Le fichier « %1 » n'est pas un carnet de notes valide (enregistrement %2). "
                       "Aucune note n'a été récupérée.")
                .arg(chemin)
                .arg(at / kTailleCoteCarnet + 1);
        lues.append(std::move(r));
    }
    cotes = std::move(lues);
    return {};
}

QString LibelleCourtClasse(const TClasse &classe)
{
    if (classe.Niveau == 0)
        return classe.ClasseCode + QLatin1Char(' ') + classe.SousClasse;
    // A class of level 3 and type 1 with SousClasse "B" gives "3", the abbreviation of the type,
    // then " B".
    return QString::number(classe.Niveau) + AbrevTypesEnseignement.value(classe.TypeEnseignement) +
           QLatin1Char(' ') + (classe.TypeEnseignement == 1 ? classe.SousClasse : classe.GrilleCode);
}

// Sorting happens inside each subject only, so the subjects keep the order of the tree and all
// nodes of one entry stay together. ConstruitCarnetNotes needs that grouping.
QList<TNoeudCarnet> NoeudsArbreCarnet(TProfBulletin &professeur)
{
    const TArbreProfesseur arbre = ListeArbreProfesseur(professeur, Clock::Today(), GlobalParams.ANNEE);
    QList<TNoeudCarnet> noeuds;
    for (const TSujetProfesseur &sujet : arbre.Sujets) {
        struct TEleveTrie
        {
            QString Classe;
            QString Nom;
            TNoeudCarnet Noeud;
        };
        std::vector<TEleveTrie> eleves;
        // A pupil without a class has no class node to stand under and is left out.
        for (const auto &[nom, eleve] : sujet.Eleves)
            if (eleve && eleve->Classe)
                eleves.push_back({eleve->Classe->GetLibelle(), nom, {sujet.Matiere, eleve->Classe, eleve}});
        // One class node per label, its pupils by name, as the tree shows them.
        std::stable_sort(eleves.begin(), eleves.end(), [](const TEleveTrie &a, const TEleveTrie &b) {
            // Ignores case in both the label and the name; pupils equal on both keep the order
            // they had in the subject.
            const int c = QString::compare(a.Classe, b.Classe, Qt::CaseInsensitive);
            return c != 0 ? c < 0 : QString::compare(a.Nom, b.Nom, Qt::CaseInsensitive) < 0;
        });
        for (const TEleveTrie &e : eleves)
            noeuds.append(e.Noeud);
    }
    return noeuds;
}

namespace {

// Turns a failed load into null, so that one unreadable card is counted or ignored by the callers
// instead of ending the whole run.
TBulletinEleve *CarnetBulletin(TEleve &eleve)
{
    try {
        return eleve.GetBulletin();
    } catch (const Exception &) {
        return nullptr;
    }
}

} // namespace

// Expects the nodes grouped by subject, then by class, with a pupil in each, as NoeudsArbreCarnet
// returns them. The numbering, the preloading and the subject numbers below all rest on
// neighbouring nodes being compared.
TCarnetNotes ConstruitCarnetNotes(TProfBulletin &professeur, const QList<TNoeudCarnet> &noeuds,
                                  const TProgressionCarnet &progression)
{
    TCarnetNotes carnet;
    // Node indexes as the tree numbers them: a subject node, then its class
    // nodes each followed by their pupils.
    QList<int> indexNoeuds;
    int nombreNoeuds = 0;
    {
        const TMatiere *matiere = nullptr;
        const TClasse *classe = nullptr;
        for (const TNoeudCarnet &n : noeuds) {
            if (n.Matiere != matiere) {
                matiere = n.Matiere;
                // Forces a new class node when the same class comes first under the next subject.
                classe = nullptr;
                ++nombreNoeuds;
            }
            if (n.Classe != classe) {
                classe = n.Classe;
                ++nombreNoeuds;
            }
            // With one subject, one class and two pupils, the subject is 0, the class 1 and the
            // pupils 2 and 3. The count ends at 4, hence a progress maximum of 3.
            indexNoeuds.append(nombreNoeuds++);
        }
    }

    QList<const TMatiere *> matieres;
    QList<TClasseBulletin *> definitions;
    for (int i = 0; i < noeuds.size(); ++i) {
        const TNoeudCarnet &n = noeuds[i];
        // Each subject's pupils read together: a pupil met again under
        // another subject was released since.
        if (i == 0 || noeuds[i - 1].Matiere != n.Matiere) {
            QList<TEleve *> aLire;
            // Keeps a pupil listed twice under the subject from being loaded twice, while aLire
            // preserves the order of the nodes.
            QSet<TEleve *> vus;
            for (int j = i; j < noeuds.size() && noeuds[j].Matiere == n.Matiere; ++j)
                if (noeuds[j].Eleve && !vus.contains(noeuds[j].Eleve)) {
                    vus.insert(noeuds[j].Eleve);
                    aLire.append(noeuds[j].Eleve);
                }
            PrechargeBulletins(aLire);
        }
        TEleve &eleve = *n.Eleve;
        const QString nom = eleve.GetNomMajuscule() + QLatin1Char(' ') + eleve.PRENOM;
        if (progression)
            progression(indexNoeuds[i], nombreNoeuds - 1, nom);
        // Done before the card is looked at, so a subject gets its record even when none of its
        // pupils has a card. The number is the position of first appearance, starting at 1.
        if (!matieres.contains(n.Matiere)) {
            matieres.append(n.Matiere);
            carnet.Matieres.append({static_cast<int>(matieres.size()), n.Matiere->LIBELLE_OFFICIEL});
        }
        TBulletinEleve *bulletin = CarnetBulletin(eleve);
        if (!bulletin || !bulletin->ClasseBulletin) {
            ++carnet.ElevesSansBulletin;
            // This early exit has to release the cards itself, since it skips the release at the
            // end of the loop.
            eleve.ReleaseBulletins();
            continue;
        }
        // Classes share definitions, so each is kept once here and its periods are written after
        // the pupils.
        if (!definitions.contains(bulletin->ClasseBulletin))
            definitions.append(bulletin->ClasseBulletin);
        // Stays 0 when no period has a line for the subject; the pupil still gets a record, just
        // without grades.
        int derniereMatiere = 0;
        TBulletinElevePeriodes *periodes = bulletin->GetPeriodes();
        for (int p = 0; p < periodes->Count(); ++p) {
            TBulletinElevePeriode *periode = periodes->GetItem(p);
            const TBulletinEleveMatiere *ligne =
                PlanColonnes::LigneDeMatiere(periode, n.Matiere, professeur.Professeur);
            if (!ligne || !ligne->MatiereClasse || !ligne->MatiereClasse->Matiere) {
                ++carnet.LignesAbsentes;
                continue;
            }
            TCoteCarnet r;
            r.EleveId = eleve.ELEVE_ID;
            r.BulletinId = bulletin->Id;
            r.PeriodeNum = periode->PERIODE_NUM;
            // Both ids are taken from the line found, not from the node, because
            // AppliqueCotesCarnet later searches the card by the class subject and checks the
            // catalogue subject against it.
            r.MatiereId = ligne->MatiereClasse->Matiere->Id;
            r.MatiereClasseId = ligne->MatiereClasse->Id;
            // The formatted grade is exported, and the recovery formats the stored grade the same
            // way before comparing; exporting the raw field could make untouched grades look
            // changed.
            ligne->GetCoteFormatee(r.Cote);
            r.CoteComportement = ligne->COTE_COMPORTEMENT;
            r.Remarques = ligne->GetRemarques();
            derniereMatiere = r.MatiereId;
            carnet.Cotes.append(std::move(r));
        }
        // The size of the list is the number of the current subject only while nodes stay grouped:
        // the current subject is then the last one added.
        carnet.Eleves.append({static_cast<int>(matieres.size()), derniereMatiere,
                              n.Classe ? LibelleCourtClasse(*n.Classe) : QString(), eleve.ELEVE_ID, nom,
                              bulletin->ClasseBulletin->Id});
        eleve.ReleaseBulletins();
    }

    // These pointers are read after the pupils' cards have been released, so a definition must not
    // belong to a card.
    for (TClasseBulletin *definition : std::as_const(definitions)) {
        TClasseBulletinPeriodes *periodes = definition->GetPeriodes();
        // Sorts a list of pointers, which leaves the definition's own order alone.
        QList<const TClasseBulletinPeriode *> triees;
        for (int p = 0; p < periodes->Count(); ++p)
            triees.append(periodes->GetItem(p));
        std::stable_sort(triees.begin(), triees.end(),
                         [](const auto *a, const auto *b) { return a->PERIODENUM < b->PERIODENUM; });
        for (const TClasseBulletinPeriode *p : std::as_const(triees))
            carnet.Bulletins.append({definition->Id, p->PERIODENUM, p->LIBELLE, p->TYPE_COTE_COMPORT != 0,
                                     p->COTE_TOTAL, p->COTE_COMPOR, p->DATE_FIN.Value()});
    }
    return carnet;
}

// The checks run from the cheapest to the dearest: the program is read before the tree is walked,
// so a missing setting or file stops the work before any card is loaded.
QString CreeCarnetNotes(TProfBulletin *professeur, const QString &dossier,
                        const TProgressionCarnet &progression, TCarnetNotes *carnet)
{
    if (!professeur)
        return QStringLiteral("Veuillez choisir un professeur dans la liste.");
    if (dossier.trimmed().isEmpty())
        return QStringLiteral("Veuillez choisir une destination.");
    if (!QFileInfo(dossier).isDir())
        return CarnetDossierAbsent(dossier);
    const QString programme = QSettings().value(kReglagePupitrelle).toString().trimmed();
    if (programme.isEmpty())
        return QStringLiteral(
                   "Le programme Pupitrelle n'est pas installé sur ce poste : indiquez son fichier "
                   "dans le réglage « %1 ». Aucun fichier n'a été créé.")
            .arg(kReglagePupitrelle);
    QFile fichierProgramme(programme);
    if (!fichierProgramme.open(QIODevice::ReadOnly))
        return QStringLiteral("Le programme Pupitrelle est introuvable ou illisible : « %1 ». Aucun fichier "
                              "n'a été créé.")
            .arg(programme);
    const QByteArray octets = fichierProgramme.readAll();
    TCarnetNotes construit = ConstruitCarnetNotes(*professeur, NoeudsArbreCarnet(*professeur), progression);
    const QString erreur = WriteGradebook(dossier, construit, octets);
    // Handed over whether or not the writing succeeded; the caller has to look at the returned
    // message to know which.
    if (carnet)
        *carnet = std::move(construit);
    return erreur;
}

// An error replaces the counts altogether. Otherwise each record falls in one group: 10 read may
// be 6 applied, 2 unchanged, 1 ignored and 1 refused, the refused one appearing only in the list
// below the counts.
QString TRecuperationCarnet::Bilan() const
{
    if (!Erreur.isEmpty())
        return Erreur;
    QString texte = QStringLiteral("Récupération terminée : %1 note(s) enregistrée(s), %2 inchangée(s), %3 "
                                   "ignorée(s) sur %4 enregistrement(s).")
                        .arg(Appliques)
                        .arg(Inchanges)
                        .arg(Ignores)
                        .arg(Lus);
    if (!Refuses.isEmpty())
        texte += CRLF + CRLF + QStringLiteral("Valeurs refusées :") + CRLF + Refuses.join(CRLF);
    return texte;
}

TRecuperationCarnet RecupereCarnetNotes(TEcole &ecole, const QString &dossier,
                                        const TProgressionCarnet &progression)
{
    TRecuperationCarnet resultat;
    if (dossier.trimmed().isEmpty()) {
        resultat.Erreur = QStringLiteral("Veuillez choisir une source.");
        return resultat;
    }
    QList<TCoteCarnet> cotes;
    resultat.Erreur = ReadGradebook(dossier, cotes);
    // The file has been decoded completely at this point, so a malformed one is turned away before
    // any card is loaded or changed.
    if (!resultat.Erreur.isEmpty())
        return resultat;
    return AppliqueCotesCarnet(ecole, cotes, progression);
}

// Each record passes the same gates in order: known pupil, current card, open period, matching
// line, real difference. Failing one of the first four counts as ignored. The values are then set
// in memory, saved pupil by pupil and committed together at the end.
TRecuperationCarnet AppliqueCotesCarnet(TEcole &ecole, const QList<TCoteCarnet> &cotes,
                                        const TProgressionCarnet &progression)
{
    TRecuperationCarnet resultat;
    resultat.Lus = static_cast<int>(cotes.size());
    if (ecole.LectureSeule) {
        resultat.Erreur = kRefusDroit;
        return resultat;
    }

    // Each known pupil once, in file order. The same list serves the preloading before the loop
    // and the release after it.
    QList<TEleve *> touches;
    QSet<int> periodesLues;
    {
        QSet<int> vus;
        for (const TCoteCarnet &r : cotes) {
            // A single distinct number narrows the preloading to that period; with several, or
            // with no record at all, -1 is passed instead.
            periodesLues.insert(r.PeriodeNum);
            if (!vus.contains(r.EleveId)) {
                // Unknown ids are remembered as well, so they are looked up only once here.
                vus.insert(r.EleveId);
                if (TEleve *e = ecole.GetEleveById(r.EleveId))
                    touches.append(e);
            }
        }
    }
    // A gradebook holds one period's grades: the cards' other lines stay unread.
    PrechargeBulletins(touches, periodesLues.size() == 1 ? *periodesLues.cbegin() : -1);

    QHash<int, int> periodesOuvertes; // model -> PERIODENUM open now, -1 none
    try {
        TSaveTransaction tx;
        // Holds the line collections changed for the current pupil and not yet saved; sauve writes
        // them and empties the list.
        QList<TBulletinEleveMatieres *> aSauver;
        const auto sauve = [&aSauver] {
            for (TBulletinEleveMatieres *lignes : std::as_const(aSauver))
                lignes->Save();
            aSauver.clear();
        };
        const TEleve *precedent = nullptr;
        for (int i = 0; i < cotes.size(); ++i) {
            const TCoteCarnet &r = cotes[i];
            TEleve *eleve = ecole.GetEleveById(r.EleveId);
            // A change of pupil saves the work of the previous one. For records of pupils 7, 7 and
            // 9, the lines of 7 are saved on reaching 9, and those of 9 by the call after the
            // loop.
            if (eleve != precedent)
                sauve();
            precedent = eleve;
            if (!eleve) {
                ++resultat.Ignores;
                continue;
            }
            const QString nom = eleve->GetNomMajuscule() + QLatin1Char(' ') + eleve->PRENOM;
            if (progression)
                progression(i, static_cast<int>(cotes.size()), nom);
            TBulletinEleve *bulletin = CarnetBulletin(*eleve);
            TModeleBulletin *modele = bulletin ? bulletin->GetModeleBulletin() : nullptr;
            // A gradebook taken before a class change holds the old card.
            if (!bulletin || !modele || bulletin->Id != r.BulletinId) {
                ++resultat.Ignores;
                continue;
            }
            // Asked once per model and then remembered, -1 included, so all records of a model are
            // judged by the same answer.
            auto ouverte = periodesOuvertes.constFind(modele->Id);
            if (ouverte == periodesOuvertes.cend())
                ouverte = periodesOuvertes.insert(modele->Id, PeriodeOuverteEnBase(modele->Id));
            // The test for a negative number is needed on its own: a record holding period -1
            // would otherwise equal the -1 that means no open period.
            if (*ouverte < 0 || *ouverte != r.PeriodeNum) {
                ++resultat.Ignores;
                continue;
            }
            TBulletinElevePeriode *periode = bulletin->GetPeriodes()->FindPeriode(r.PeriodeNum);
            TBulletinEleveMatieres *lignes = periode ? periode->GetMatieres() : nullptr;
            // The class subject's id finds the line; the check that follows also wants the same
            // catalogue subject, so a grade cannot land on a class subject that now stands for
            // something else.
            TBulletinEleveMatiere *ligne = lignes ? lignes->GetByMatiereClasseId(r.MatiereClasseId) : nullptr;
            if (!ligne || !ligne->MatiereClasse || !ligne->MatiereClasse->Matiere ||
                ligne->MatiereClasse->Matiere->Id != r.MatiereId) {
                ++resultat.Ignores;
                continue;
            }
            QString cote;
            ligne->GetCoteFormatee(cote);
            // Comparing with the raw stored text would report a change wherever the file had cut
            // it or put "?" for a character, and would then overwrite the fuller text.
            const bool changeCote = r.Cote != CodecCarnet::TexteLu(cote, 6);
            const bool changeComportement =
                r.CoteComportement != CodecCarnet::TexteLu(ligne->COTE_COMPORTEMENT, 6);
            // The file holds the first 100 characters: a longer remark stays.
            const bool changeRemarques = r.Remarques != CodecCarnet::TexteLu(ligne->GetRemarques(), 100);
            if (!changeCote && !changeComportement && !changeRemarques) {
                ++resultat.Inchanges;
                continue;
            }
            // The first setter may succeed before the second refuses. Putting both values back
            // makes the two grades of a record succeed or fail together.
            const QString ancienneCote = ligne->COTE;
            const QString ancienComportement = ligne->COTE_COMPORTEMENT;
            try {
                if (changeCote)
                    ligne->SetCote(r.Cote);
                if (changeComportement)
                    ligne->SetCoteComportement(r.CoteComportement);
            } catch (const EIncorrectValue &e) {
                ligne->COTE = ancienneCote;
                ligne->COTE_COMPORTEMENT = ancienComportement;
                // One refused value does not stop the recovery: the message is kept and the loop
                // goes on. The remark of that record is dropped with it, since remarks are set
                // only after both grades are accepted.
                resultat.Refuses.append(QStringLiteral("%1 (%2, période %3) : %4")
                                            .arg(nom, ligne->GetLibelleMatiere())
                                            .arg(r.PeriodeNum)
                                            .arg(e.Message()));
                continue;
            }
            // The text of the file replaces the whole remark, including whatever the stored one
            // held beyond 100 characters.
            if (changeRemarques)
                ligne->SetRemarques(r.Remarques);
            lignes->Add(ligne);
            // Several subjects of one period share a collection, which needs saving only once.
            if (!aSauver.contains(lignes))
                aSauver.append(lignes);
            ++resultat.Appliques;
        }
        // No later record triggers the save for the last pupil, so it is done here, and before the
        // commit so that it belongs to the transaction.
        sauve();
        tx.Commit();
    } catch (const Exception &e) {
        resultat.Erreur = QStringLiteral("Les notes n'ont pas pu être enregistrées : %1"
                                         "\r\n"
                                         "Aucune note du carnet n'a été récupérée.")
                              .arg(e.Message());
        // Nothing was committed, so records already counted as applied no longer are.
        resultat.Appliques = 0;
    }
    // What the windows read next is what is stored, after a failure too.
    for (TEleve *eleve : std::as_const(touches))
        eleve->ReleaseBulletins();
    return resultat;
}
