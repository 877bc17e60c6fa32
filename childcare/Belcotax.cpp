/*
 * Turns the school's identity and a list of children's forms into the BELCOTAX XML text, then
 * packs that text as the single entry of a ZIP archive. TexteBelcotax first computes each form's
 * control figure and the grand totals, then writes the sending, the declaration, one EcritFiche
 * block per form and the closing records through one TLignesBelcotax buffer. Amounts pass through
 * CentimesBelcotax both when written and when summed, so the totals agree with the printed
 * figures. EcritArchiveBelcotax works on the finished bytes alone and knows nothing of their
 * content. Functions that build text report no failure; only the archive step can return false
 * with a message.
 */
#include "childcare/Belcotax.h"

#include "core/base/MarkupRoutines.h"
#include "platform/office/DocxPackage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

namespace {

// A zero date becomes empty text, so its element is written open and closed instead of carrying a
// meaningless day. 5 March 2024 gives 05-03-2024.
QString DateBelcotax(TDateTime date)
{
    return date.IsZero() ? QString() : date.ToDate().toString(QStringLiteral("dd-MM-yyyy"));
}

// One element a line, indented by blanks; the administration's reader wants
// the empty ones written open and closed.
class TLignesBelcotax
{
public:
    // Neither the tag nor the attributes are escaped here: a caller passing attributes supplies
    // the leading blank and text that is already valid XML.
    void Ouvre(int retrait, const QString &balise, const QString &attributs = QString())
    {
        Ligne(retrait, u'<' + balise + attributs + u'>');
    }
    void Ferme(int retrait, const QString &balise) { Ligne(retrait, QStringLiteral("</") + balise + u'>'); }
    // The one place where data enters the text, and so the one place that escapes it. A school or
    // street name holding an ampersand must come through here and not through Ligne.
    void Valeur(int retrait, const QString &balise, const QString &valeur)
    {
        Ligne(retrait, u'<' + balise + u'>' + EscapeXmlBasic(valeur) + QStringLiteral("</") + balise + u'>');
    }
    // Every line of the file ends up here, which keeps the indentation and the CRLF ends uniform.
    // The text is taken as it is, without escaping.
    void Ligne(int retrait, const QString &texte)
    {
        m_texte += QString(retrait, u' ');
        m_texte += texte;
        m_texte += QStringLiteral("\r\n");
    }
    // The encoding must stay the one named in the XML declaration that TexteBelcotax writes;
    // toUtf8 adds no byte-order mark.
    QByteArray Octets() const { return m_texte.toUtf8(); }

private:
    QString m_texte;
};

// An absent period gives an empty element, whereas a period with a zero amount gives 0: the two
// stay distinct in the file.
QString Montant(const std::optional<TBelcotaxPeriode> &periode)
{
    return periode ? QString::number(CentimesBelcotax(periode->Montant)) : QString();
}

// Counterpart of Montant for sums: an absent period adds nothing to the control figure.
qint64 CentimesOuZero(const std::optional<TBelcotaxPeriode> &periode)
{
    return periode ? CentimesBelcotax(periode->Montant) : 0;
}

// Writes one form with its elements in ascending order of the number in their tags, which is why
// the start, days and end of the second period lie far apart. Keep a new element in its numeric
// place. The caller supplies the number and the control figure because it also adds them into the
// totals.
void EcritFiche(TLignesBelcotax &l, const TBelcotaxEcole &ecole, const QString &annee, int numero,
                const TBelcotaxFiche &f, qint64 controle)
{
    // Decides which of two elements carries the beneficiary's postal code: f2016 for country 150,
    // f2112 for another one. f2016 is written in both cases, empty for a foreign address, while
    // f2112 is left out altogether for a Belgian one.
    const bool belge = f.PaysBeneficiaire == kPaysBelgique;
    const auto &p1 = f.Periode1;
    const auto &p2 = f.Periode2;
    // As with the amounts, an absent period yields empty text and not 0 days.
    const auto jours = [](const std::optional<TBelcotaxPeriode> &p) {
        return p ? QString::number(p->Jours) : QString();
    };
    l.Ouvre(12, QStringLiteral("Fiche28186"));
    l.Valeur(14, QStringLiteral("f2002_inkomstenjaar"), annee);
    l.Valeur(14, QStringLiteral("f2003_gewestdirectie"), QString());
    l.Valeur(14, QStringLiteral("f2004_ontvangkantoor"), QString());
    l.Valeur(14, QStringLiteral("f2005_registratienummer"), ecole.Bce);
    l.Valeur(14, QStringLiteral("f2007_division"), QString());
    l.Valeur(14, QStringLiteral("f2008_typefiche"), QStringLiteral("28186"));
    l.Valeur(14, QStringLiteral("f2009_volgnummer"), QString::number(numero));
    // The reference joins the child's number and the income year, so the same child gets a
    // different reference each year.
    l.Valeur(14, QStringLiteral("f2010_referentie"), f.NissEnfant + u'-' + annee);
    l.Valeur(14, QStringLiteral("f2011_nationaalnr"), f.NissBeneficiaire);
    l.Valeur(14, QStringLiteral("f2012_geboortedatum"), QString());
    l.Valeur(14, QStringLiteral("f2013_naam"), f.NomBeneficiaire);
    l.Valeur(14, QStringLiteral("f2015_adres"), f.AdresseBeneficiaire);
    l.Valeur(14, QStringLiteral("f2016_postcodebelgisch"), belge ? f.CodePostalBeneficiaire : QString());
    l.Valeur(14, QStringLiteral("f2017_gemeente"), f.LocaliteBeneficiaire);
    l.Valeur(14, QStringLiteral("f2018_landwoonplaats"), f.PaysBeneficiaire);
    l.Valeur(14, QStringLiteral("f2028_typetraitement"), QStringLiteral("0"));
    l.Valeur(14, QStringLiteral("f2029_enkelopgave325"), QStringLiteral("0"));
    if (!belge)
        l.Valeur(14, QStringLiteral("f2112_buitenlandspostnummer"), f.CodePostalBeneficiaire);
    l.Valeur(14, QStringLiteral("f2114_voornamen"), f.PrenomBeneficiaire);
    l.Valeur(14, QStringLiteral("f86_2031_certificationautorisation"), QStringLiteral("0"));
    l.Valeur(14, QStringLiteral("f86_2055_begindate1"), p1 ? DateBelcotax(p1->Debut) : QString());
    l.Valeur(14, QStringLiteral("f86_2056_enddate1"), p1 ? DateBelcotax(p1->Fin) : QString());
    // Must be the very value that was added to the grand total, hence passed in and not computed
    // again here.
    l.Valeur(14, QStringLiteral("f86_2059_totaalcontrole"), QString::number(controle));
    l.Valeur(14, QStringLiteral("f86_2060_amount1"), Montant(p1));
    l.Valeur(14, QStringLiteral("f86_2061_amount2"), Montant(p2));
    // TBelcotaxFiche holds at most two periods, so the amounts, days, tariffs and dates numbered 3
    // and 4 are written empty throughout this form.
    l.Valeur(14, QStringLiteral("f86_2062_amount3"), QString());
    l.Valeur(14, QStringLiteral("f86_2063_amount4"), QString());
    // Taken from the form's own total, not from adding the two periods, and rounded on its own.
    l.Valeur(14, QStringLiteral("f86_2064_totalamount"), QString::number(CentimesBelcotax(f.Total)));
    l.Valeur(14, QStringLiteral("f86_2093_begindate2"), p2 ? DateBelcotax(p2->Debut) : QString());
    l.Valeur(14, QStringLiteral("f86_2100_certifierpostnr"), ecole.CodePostal);
    l.Valeur(14, QStringLiteral("f86_2101_childcountry"), f.PaysEnfant);
    l.Valeur(14, QStringLiteral("f86_2102_childaddress"), f.AdresseEnfant);
    l.Valeur(14, QStringLiteral("f86_2106_childname"), f.NomEnfant);
    l.Valeur(14, QStringLiteral("f86_2107_childfirstname"), f.PrenomEnfant);
    l.Valeur(14, QStringLiteral("f86_2109_certifiercbenumber"), ecole.Bce);
    l.Valeur(14, QStringLiteral("f86_2110_numberofday1"), jours(p1));
    l.Valeur(14, QStringLiteral("f86_2111_dailytariff1"), QString());
    l.Valeur(14, QStringLiteral("f86_2113_numberofday2"), jours(p2));
    l.Valeur(14, QStringLiteral("f86_2115_dailytariff2"), QString());
    l.Valeur(14, QStringLiteral("f86_2116_numberofday3"), QString());
    l.Valeur(14, QStringLiteral("f86_2117_dailytariff3"), QString());
    l.Valeur(14, QStringLiteral("f86_2119_numberofday4"), QString());
    l.Valeur(14, QStringLiteral("f86_2120_dailytariff4"), QString());
    l.Valeur(14, QStringLiteral("f86_2139_childpostnr"), f.CodePostalEnfant);
    l.Valeur(14, QStringLiteral("f86_2140_childmunicipality"), f.LocaliteEnfant);
    l.Valeur(14, QStringLiteral("f86_2144_enddate2"), p2 ? DateBelcotax(p2->Fin) : QString());
    l.Valeur(14, QStringLiteral("f86_2153_nnchild"), f.NissEnfant);
    l.Valeur(14, QStringLiteral("f86_2154_certifiermunicipality"), ecole.Localite);
    l.Valeur(14, QStringLiteral("f86_2155_certifiername"), ecole.Nom);
    l.Valeur(14, QStringLiteral("f86_2156_certifieradres"), ecole.Adresse);
    l.Valeur(14, QStringLiteral("f86_2157_begindate3"), QString());
    l.Valeur(14, QStringLiteral("f86_2158_enddate3"), QString());
    l.Valeur(14, QStringLiteral("f86_2161_begindate4"), QString());
    l.Valeur(14, QStringLiteral("f86_2162_enddate4"), QString());
    l.Valeur(14, QStringLiteral("f86_2163_childbirthdate"), DateBelcotax(f.NaissanceEnfant));
    l.Valeur(14, QStringLiteral("f86_2164_beginvaliditycertification"), QString());
    l.Valeur(14, QStringLiteral("f86_2171_endvaliditycertification"), QString());
    l.Ferme(12, QStringLiteral("Fiche28186"));
}

} // namespace

// Raw counts ten-thousandths, so dividing by 100 gives cents. Integer division truncates towards
// zero, so 50 is added first, and a negative amount is rounded as a positive one and then negated.
// 12.345 has raw 123450 and gives 1235; -12.345 gives -1235.
qint64 CentimesBelcotax(Currency montant)
{
    const qint64 raw = montant.Raw();
    return raw >= 0 ? (raw + 50) / 100 : -((-raw + 50) / 100);
}

void DecoupeNomBelcotax(const QString &nom, QString &partie1, QString &partie2)
{
    partie1.clear();
    partie2.clear();
    constexpr int kLongueur1 = 28;
    constexpr int kLongueur2 = 31;
    // Both parts are already cleared, so each early return leaves two empty fields, never a
    // half-filled pair or a caller's old text.
    if (nom.size() > kLongueur1 + kLongueur2)
        return;
    // Only the first 28 characters are searched, so a blank just after them does not count: a
    // first word of exactly 28 letters finds no blank and leaves both fields empty.
    const int blanc = nom.left(kLongueur1).lastIndexOf(u' ');
    if (blanc < 0)
        return;
    partie1 = nom.left(blanc);
    QString reste = nom.mid(blanc + 1);
    // The total length test does not make this needless: a 59-character name whose last blank in
    // range is at index 20 leaves 38 characters for a field of 31.
    if (reste.size() > kLongueur2) {
        const int coupe = reste.left(kLongueur2).lastIndexOf(u' ');
        // A blank at index 0 would leave the second field empty, so that case, like having no
        // blank, falls back to a plain cut at 31.
        reste.truncate(coupe > 0 ? coupe : kLongueur2);
    }
    partie2 = reste;
}

QString RueBelcotax(const QString &ligne, const QString &numero)
{
    constexpr int kRue = 32;
    if (ligne.size() <= kRue)
        return ligne;
    // The number can be kept only if it is known, really ends the line and leaves at least one
    // character for the street. Otherwise the line is simply cut at 32.
    if (numero.trimmed().isEmpty() || numero.size() >= kRue || !ligne.endsWith(numero))
        return ligne.left(kRue);
    // The street gets what the number leaves. With a 40-character line ending in " 125", the 36
    // characters of street are cut to 28, and the 4 of the number bring the result back to 32.
    QString rue = ligne.chopped(numero.size()).left(kRue - numero.size());
    // The number brings its own leading blank, so a cut falling just after a word would otherwise
    // leave two blanks in a row.
    while (rue.endsWith(u' '))
        rue.chop(1);
    return rue + numero;
}

// Builds the whole text in memory. An empty list still gives a complete structure, with no form,
// zero control totals and record counts of 2 and 4.
QByteArray TexteBelcotax(const TBelcotaxEcole &ecole, int annee, TDateTime aujourdhui,
                         const QList<TBelcotaxFiche> &fiches)
{
    const QString an = QString::number(annee);
    const QString contact = ecole.NomDirection + u' ' + ecole.PrenomDirection;
    QString nom1;
    QString nom2;
    DecoupeNomBelcotax(ecole.Nom, nom1, nom2);

    // The control totals sum what the forms carry, as the administration adds them.
    qint64 sommeNumeros = 0;
    qint64 sommeControles = 0;
    // Kept parallel to fiches: the figure at index i belongs to form number i + 1 and is read back
    // when the forms are written.
    QList<qint64> controles;
    for (qsizetype i = 0; i < fiches.size(); ++i) {
        const TBelcotaxFiche &f = fiches[i];
        // Each amount is rounded to cents before adding, as it is printed; summing first and
        // rounding after could differ by a cent. A total of 100.00 with periods of 60.00 and 40.00
        // gives 10000 + 6000 + 4000 = 20000.
        const qint64 controle =
            CentimesBelcotax(f.Total) + CentimesOuZero(f.Periode1) + CentimesOuZero(f.Periode2);
        controles.append(controle);
        // Sums the sequence numbers, not the count: three forms give 1 + 2 + 3 = 6. It relies on
        // the numbering from 1 used in the writing loop below.
        sommeNumeros += i + 1;
        sommeControles += controle;
    }
    const QString totalNumeros = QString::number(sommeNumeros);
    const QString totalControles = QString::number(sommeControles);

    TLignesBelcotax l;
    l.Ligne(0, QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>"));
    l.Ouvre(0, QStringLiteral("Verzendingen"));
    l.Ouvre(2, QStringLiteral("Verzending"),
            QStringLiteral(" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""));
    l.Valeur(4, QStringLiteral("v0002_inkomstenjaar"), an);
    l.Valeur(4, QStringLiteral("v0010_bestandtype"), QStringLiteral("BELCOTAX"));
    l.Valeur(4, QStringLiteral("v0011_aanmaakdatum"), DateBelcotax(aujourdhui));
    l.Valeur(4, QStringLiteral("v0014_naam"), ecole.Nom);
    l.Valeur(4, QStringLiteral("v0015_adres"), ecole.Adresse);
    l.Valeur(4, QStringLiteral("v0016_postcode"), ecole.CodePostal);
    l.Valeur(4, QStringLiteral("v0017_gemeente"), ecole.Localite);
    l.Valeur(4, QStringLiteral("v0018_telefoonnummer"), ecole.Telephone);
    l.Valeur(4, QStringLiteral("v0020_identificatie"), QStringLiteral("BConv86"));
    l.Valeur(4, QStringLiteral("v0021_contactpersoon"), contact);
    l.Valeur(4, QStringLiteral("v0022_taalcode"), QStringLiteral("2"));
    l.Valeur(4, QStringLiteral("v0023_emailadres"), ecole.Email);
    l.Valeur(4, QStringLiteral("v0024_nationaalnr"), ecole.Bce);
    l.Valeur(4, QStringLiteral("v0025_typeenvoi"), QStringLiteral("0"));
    l.Valeur(4, QStringLiteral("v0028_landwoonplaats"), kPaysBelgique);
    l.Ouvre(4, QStringLiteral("Aangiften"));
    l.Ouvre(6, QStringLiteral("Aangifte"));
    l.Valeur(8, QStringLiteral("a1002_inkomstenjaar"), an);
    l.Valeur(8, QStringLiteral("a1005_registratienummer"), ecole.Bce);
    l.Valeur(8, QStringLiteral("a1007_division"), QString());
    l.Valeur(8, QStringLiteral("a1011_naamnl1"), QString());
    l.Valeur(8, QStringLiteral("a1013_adresnl"), QString());
    l.Valeur(8, QStringLiteral("a1014_postcodebelgisch"), ecole.CodePostal);
    l.Valeur(8, QStringLiteral("a1015_gemeente"), QString());
    l.Valeur(8, QStringLiteral("a1016_landwoonplaats"), kPaysBelgique);
    l.Valeur(8, QStringLiteral("a1017_telefoonnummer"), ecole.Telephone);
    l.Valeur(8, QStringLiteral("a1019_contactpersoon"), contact);
    l.Valeur(8, QStringLiteral("a1020_taalcode"), QStringLiteral("2"));
    // The split name can be empty here when it does not fit the two fields; v0014_naam above still
    // carries the full name.
    l.Valeur(8, QStringLiteral("a1027_naamfr1"), nom1);
    l.Valeur(8, QStringLiteral("a1028_naamfr2"), nom2);
    l.Valeur(8, QStringLiteral("a1029_adresfr"), ecole.Adresse);
    l.Valeur(8, QStringLiteral("a1030_gemeentefr"), ecole.Localite);
    l.Valeur(8, QStringLiteral("a1037_nationaalnr"), QString());
    l.Valeur(8, QStringLiteral("a1038_emailadres"), ecole.Email);
    l.Ouvre(8, QStringLiteral("Opgaven"));
    l.Ouvre(10, QStringLiteral("Opgave32586"));
    for (qsizetype i = 0; i < fiches.size(); ++i)
        EcritFiche(l, ecole, an, int(i + 1), fiches[i], controles[i]);
    l.Ferme(10, QStringLiteral("Opgave32586"));
    l.Ferme(8, QStringLiteral("Opgaven"));
    l.Valeur(8, QStringLiteral("r8002_inkomstenjaar"), an);
    l.Valeur(8, QStringLiteral("r8005_registratienummer"), ecole.Bce);
    l.Valeur(8, QStringLiteral("r8007_division"), QString());
    // The record counts exceed the number of forms by fixed amounts: three forms give 5 here and 7
    // in r9011. Both control totals are repeated unchanged in the r9 elements.
    l.Valeur(8, QStringLiteral("r8010_aantalrecords"), QString::number(fiches.size() + 2));
    l.Valeur(8, QStringLiteral("r8011_controletotaal"), totalNumeros);
    l.Valeur(8, QStringLiteral("r8012_controletotaal"), totalControles);
    l.Valeur(8, QStringLiteral("r8013_totaalvoorheffingen"), QStringLiteral("0"));
    l.Ferme(6, QStringLiteral("Aangifte"));
    l.Ferme(4, QStringLiteral("Aangiften"));
    l.Valeur(4, QStringLiteral("r9002_inkomstenjaar"), an);
    l.Valeur(4, QStringLiteral("r9010_aantallogbestanden"), QStringLiteral("3"));
    l.Valeur(4, QStringLiteral("r9011_totaalaantalrecords"), QString::number(fiches.size() + 4));
    l.Valeur(4, QStringLiteral("r9012_controletotaal"), totalNumeros);
    l.Valeur(4, QStringLiteral("r9013_controletotaal"), totalControles);
    l.Valeur(4, QStringLiteral("r9014_controletotaal"), QStringLiteral("0"));
    l.Ferme(2, QStringLiteral("Verzending"));
    l.Ferme(0, QStringLiteral("Verzendingen"));
    return l.Octets();
}

QString NomFichierBelcotax(const QString &bce, int annee)
{
    return bce + u'_' + QString::number(annee) + QStringLiteral("_28186.zip");
}

// On success erreur is left untouched, so callers must go by the returned value and not by whether
// the message is empty.
bool EcritArchiveBelcotax(const QString &cheminZip, const QByteArray &xml, QString &erreur,
                          const QString &dossierTemp)
{
    // completeBaseName drops only the last extension, so a name with dots inside keeps them. The
    // entry follows the name finally chosen for the archive, even if it is not the one
    // NomFichierBelcotax proposes.
    const QString nomXml = QFileInfo(cheminZip).completeBaseName() + QStringLiteral(".xml");
    // The X's are replaced by a unique suffix, so two exports at once do not share a folder. The
    // destructor removes the folder on each return path.
    QTemporaryDir prive(dossierTemp.isEmpty() ? QDir::tempPath() + QStringLiteral("/quio-belcotax-XXXXXX")
                                               : dossierTemp + QStringLiteral("/quio-belcotax-XXXXXX"));
    if (!prive.isValid()) {
        erreur = kErreurXmlBelcotax;
        return false;
    }
    // The archive holds what was written, read back, as the file the
    // administration's tools would have read.
    QByteArray ecrit;
    {
        QFile fichier(prive.filePath(nomXml));
        // write may only fill a buffer, so flush is checked too: a full disk can show up there
        // first. A short write counts as a failure.
        if (!fichier.open(QIODevice::WriteOnly) || fichier.write(xml) != xml.size() || !fichier.flush()) {
            erreur = kErreurXmlBelcotax;
            return false;
        }
        fichier.close();
        if (!fichier.open(QIODevice::ReadOnly)) {
            erreur = kErreurXmlBelcotax;
            return false;
        }
        ecrit = fichier.readAll();
        // readAll returns what it could read without signalling an error in its result, so the
        // comparison is what detects a truncated or altered read.
        if (ecrit != xml) {
            erreur = kErreurXmlBelcotax;
            return false;
        }
    }
    TZipPackage paquet;
    paquet.SetPart(nomXml, ecrit);
    const QByteArray zip = WriteZipPackage(paquet);
    // Empty output is the sign of failure here, since an archive holding an entry cannot be empty.
    if (zip.isEmpty()) {
        erreur = kErreurZipBelcotax;
        return false;
    }
    // QSaveFile writes beside the target and puts the file in place only on commit. If opening,
    // writing or committing fails, an archive already at that path stays as it was.
    QSaveFile archive(cheminZip);
    if (!archive.open(QIODevice::WriteOnly) || archive.write(zip) != zip.size() || !archive.commit()) {
        erreur = kErreurZipBelcotax;
        return false;
    }
    return true;
}
