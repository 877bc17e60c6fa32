/*
 * Isolates each test from the user's own settings and gives it helpers to fill the database. The
 * constructor saves what it is about to change, points APPDATA and TEMP at a temporary folder,
 * clears three registry values and adds five meal types; the destructor puts the saved state back.
 * Both work on state shared by the whole process, so code that reads these settings must run
 * between the two.
 */
#pragma once

// The small demo school of the meal tests with a tablet of its own: the
// workstation values the school file keeps, the tablets folder in a
// temporary folder, photos for a few pupils and the meal types the tablet
// offers (flagged FLG_REPAS_CLASSE).

#include "core/WorkstationSettings.h"
#include "core/base/Folders.h"
#include "kiosks/tablets/OffLineEcole.h"
#include "kiosks/tablets/TabletteRepas.h"
#include "meals/tests/RepasAnneeFixture.h"

#include <QBuffer>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>

class TabletteRepasDb : public RepasAnneeDb
{
protected:
    TabletteRepasDb()
    {
        // qgetenv returns an empty array for an unset variable as well as for an empty one, so
        // whether it was set is recorded apart.
        for (const char *nom : {"APPDATA", "TEMP"}) {
            anciensEnv.append({nom, qgetenv(nom), qEnvironmentVariableIsSet(nom)});
            qputenv(nom, dossier.path().toUtf8());
        }
        auto cle = UserRegistryKey();
        for (const QString &nom : {kHorsLigneLastUpdate, kHorsLigneAnnee, kTabletteSiteRegistre})
            anciennesValeurs.append({nom, cle->value(nom)});
        for (const QString &nom : {kHorsLigneLastUpdate, kHorsLigneAnnee, kTabletteSiteRegistre})
            cle->remove(nom);
        cle->sync();
        chaud = AddTabletType("Plat du jour", 1, 1, 350);
        // Added before the sandwiches although its TYPE_REPAS is higher, so creation order differs
        // from the catalogue order the tests expect.
        potage = AddTabletType("Potage", 3, 3, 90);
        jambon = AddTabletType("Jambon", 2, 2, 280);
        fromage = AddTabletType("Fromage", 2, 2, 260);
        poulet = AddTabletType("Poulet curry", 2, 2, 300);
    }
    ~TabletteRepasDb() override
    {
        auto cle = UserRegistryKey();
        // An invalid QVariant means the value did not exist before the test, so it is removed
        // rather than written back empty.
        for (const auto &[nom, valeur] : std::as_const(anciennesValeurs))
            if (valeur.isValid())
                cle->setValue(nom, valeur);
            else
                cle->remove(nom);
        cle->sync();
        for (const auto &e : std::as_const(anciensEnv))
            if (e.avait)
                qputenv(e.nom, e.valeur);
            else
                qunsetenv(e.nom);
    }

    // A type offered on the tablet; TARIF_n = base + n cents.
    static TypeFixture AddTabletType(const char *libelle, int typeRepas, int famille, int centimes)
    {
        TTypesRepas types;
        auto *t = new TTypeRepas;
        t->LIBELLE = QString::fromUtf8(libelle);
        t->TYPE_REPAS = std::uint8_t(typeRepas);
        t->TYPE_FAMILLE = famille;
        t->FLG_REPAS_CLASSE = true;
        t->MONTANT = Cents(centimes);
        // The pointers let the loop reach six separate fields by number. With 350 cents, TARIF_1
        // becomes 351 and TARIF_6 becomes 356, so no tariff equals MONTANT and a price taken from
        // the wrong field shows.
        Currency *tarifs[] = {&t->TARIF_1, &t->TARIF_2, &t->TARIF_3, &t->TARIF_4, &t->TARIF_5, &t->TARIF_6};
        TypeFixture f;
        f.montant = t->MONTANT;
        for (int n = 1; n <= 6; ++n)
            *tarifs[n - 1] = f.tarif[n] = Cents(centimes + n);
        types.Add(t);
        types.Save();
        f.id = t->Id;
        return f;
    }

    // The shapes follow the size by integer division: 100 x 80 gives a 50 x 26 rectangle at (25,
    // 20).
    static QImage Image(int w, int h, QRgb couleur)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(couleur);
        QPainter p(&image);
        p.fillRect(w / 4, h / 4, w / 2, h / 3, Qt::darkGreen);
        p.drawEllipse(w / 3, h / 2, w / 3, h / 4);
        return image;
    }

    // A quality of -1 leaves the choice to Qt's default for the format.
    static QByteArray Encode(const QImage &image, const char *format, int qualite = -1)
    {
        QByteArray data;
        QBuffer b(&data);
        b.open(QIODevice::WriteOnly);
        image.save(&b, format, qualite);
        return data;
    }

    // The pupil's stored photo, changed at `quand` (null: no change date).
    static void SetPhoto(int eleveId, const QByteArray &photo, std::optional<TDateTime> quand)
    {
        // Deleting first lets a test call this again for the same pupil and still leave one row.
        TQuery d(DataModule1->DBItm);
        d.SQL().Add(QStringLiteral("DELETE FROM PHOTO_ELEVE WHERE ELEVE_ID = :iId"));
        d.ParamByName(QStringLiteral("iId")).SetAsInteger(eleveId);
        d.ExecSQL();
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("INSERT INTO PHOTO_ELEVE (ELEVE_ID, PHOTO, FLG_SYNCHRONISE, DATE_MODIF) "
                                   "VALUES (:iId, :bPhoto, 0, :dModif)"));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(eleveId);
        q.ParamByName(QStringLiteral("bPhoto")).SetAsBytes(photo);
        if (quand)
            q.ParamByName(QStringLiteral("dModif")).SetAsDateTime(*quand);
        else
            q.ParamByName(QStringLiteral("dModif")).Clear();
        q.ExecSQL();
    }

    QString Tablettes() const { return GetTabletsFolder(); }
    QString Chemin(const QString &nom) const { return GetTabletsFolder() + QLatin1Char('/') + nom; }

    // The present pupils in class order, as the file holds them.
    static QList<TEleve *> Presents(TEcole &ecole)
    {
        QList<TEleve *> liste;
        for (int c = 0; c < ecole.NbClasses(); ++c)
            for (int i = 0; i < ecole.GetClasse(c)->NbEleves(); ++i) {
                TEleve *e = ecole.GetClasse(c)->GetEleve(i);
                // Empty places and pupils who have left are skipped. The list holds the school's
                // own pointers, so it must not be used once that school is reloaded.
                if (e && !e->FlgSortie)
                    liste.append(e);
            }
        return liste;
    }

    // Declared first, so it is destroyed after the other members and after the destructor body has
    // restored the environment.
    QTemporaryDir dossier;
    TypeFixture chaud, potage, jambon, fromage, poulet;

private:
    struct AncienEnv
    {
        // Only the pointer is kept, which holds because the names are string literals.
        const char *nom;
        QByteArray valeur;
        bool avait;
    };
    QList<AncienEnv> anciensEnv;
    QList<QPair<QString, QVariant>> anciennesValeurs;
};
