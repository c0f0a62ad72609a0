// SPDX-License-Identifier: GPL-2.0-only
/*
 * A board's Ethernet switch driver, as zorvex meets it, for testing zorvex
 * on a real kernel: two interfaces that share one switch.
 *
 * The MII requests reach clause-22 PHYs at the driver's PHY address OR-ed
 * with the port number. Each PHY has MMDs, which registers 13 and 14 reach
 * (IEEE 802.3 annex 22D). A clause-45 request (phy_id with MDIO_PHY_ID_C45)
 * meets one of three buses, by the port at its address: the PHYs of ports 0
 * and 5 answer it from their MMDs; port 1's bus ignores the flag, as some bus
 * drivers of kernel 6.1 do, and makes a clause-22 access of register
 * reg_num & 0x1f at the address; the others' buses refuse it with
 * EOPNOTSUPP, as a bus without clause-45 operations does from 6.3. The
 * private requests give the port count and enable, disable and query the
 * VLAN port mapping. Every answer, and a request that is to fail, is set
 * through the module's parameters, which stay writable under
 * /sys/module/zswitch/parameters/, so that one boot covers every case.
 *
 * The PHYs are of three kinds, each at the address its port has when the
 * module is loaded (a later phy_address moves the ports, not the PHYs):
 * - ports 0 to 3, and every address that no other kind has: 10/100 PHYs
 *   with MMDs 1, 3 and 7;
 * - port 4: a gigabit PHY with Marvell's page register (register 22), and
 *   the 88E1510's identifier, revision 1, on page 0;
 * - port 5: a multi-gigabit PHY, 10GBASE-T down to 10BASE-T, whose MMDs
 *   (1, 3 and 7) carry the 88X3310's identifier, and which also answers
 *   clause 22 as a gigabit PHY of an identifier of its own; 7.16 and
 *   register 4 are its one advertisement.
 * With the default port count of 4, ports 4 and 5 do not answer: a test
 * that reaches them sets ports to 6 first.
 *
 * The kernel refuses the MII requests to a caller without CAP_NET_ADMIN; the
 * private ones it leaves to the driver. This one lets anybody read (the port
 * count and the query), and refuses a change of the mapping as the kernel
 * refuses a register write.
 */
#include <linux/bits.h>
#include <linux/capability.h>
#include <linux/compat.h>
#include <linux/etherdevice.h>
#include <linux/kernel.h>
#include <linux/marvell_phy.h>
#include <linux/mdio.h>
#include <linux/mii.h>
#include <linux/module.h>
#include <linux/moduleparam.h>
#include <linux/mutex.h>
#include <linux/netdevice.h>
#include <linux/uaccess.h>

#define SIOCSVPORTENABLE (SIOCDEVPRIVATE + 6)
#define SIOCSVPORTDISABLE (SIOCDEVPRIVATE + 7)
#define SIOCGVPORTQUERY (SIOCDEVPRIVATE + 8)
#define SIOCGQUERYNUMPORTS (SIOCDEVPRIVATE + 10)

#define PHY_ADDRESSES 32
#define PHY_REGISTERS 32

/* MII_MARVELL_PHY_PAGE of drivers/net/phy/marvell.c: its low byte selects
 * the page of every other register. */
#define MARVELL_PAGE 22

static char *name = "eth%d";
module_param(name, charp, 0444);
MODULE_PARM_DESC(name, "the switch interface's name");

/* Fifteen characters, the most a name can have, so that a longer name whose
 * first fifteen are these would reach this interface if it were cut. */
static char *second_name = "ethernet-switch";
module_param(second_name, charp, 0444);
MODULE_PARM_DESC(second_name, "the second interface's name");

static int ports = 4;
module_param(ports, int, 0644);
MODULE_PARM_DESC(ports, "the port count the driver reports: 1 for a plain interface, 0 and below as given");

static int phy_address = 0x10;
module_param(phy_address, int, 0644);
MODULE_PARM_DESC(phy_address, "the PHY address SIOCGMIIPHY reports; port n's PHY is at this address OR n");

static unsigned int vport_map;
module_param(vport_map, uint, 0644);
MODULE_PARM_DESC(vport_map, "the mapping's state: enable sets 1, disable 0; the query answers it");

static int vport_result;
module_param(vport_result, int, 0644);
MODULE_PARM_DESC(vport_result, "the result of the three vport requests (0, or a positive or negative number)");

static unsigned int fail_request;
module_param(fail_request, uint, 0644);
MODULE_PARM_DESC(fail_request, "a request number that fails, with fail_errno (0: none)");

static int fail_errno;
module_param(fail_errno, int, 0644);
MODULE_PARM_DESC(fail_errno, "the errno for fail_request");

/* The kernel marks a request of a 32-bit program on a 64-bit kernel; these
 * tell a test which kind of caller the requests came from. */
static unsigned int native_calls;
module_param(native_calls, uint, 0444);
MODULE_PARM_DESC(native_calls, "requests that reached the driver from native callers");

static unsigned int compat_calls;
module_param(compat_calls, uint, 0444);
MODULE_PARM_DESC(compat_calls, "requests that reached the driver from 32-bit callers on a 64-bit kernel");

enum zswitch_model { MODEL_FAST, MODEL_PAGED, MODEL_MULTIGIG };

enum c45_bus { C45_NATIVE, C45_AS_C22, C45_REFUSED };

/* Each port's PHY, and the bus a clause-45 request for it meets; ports past
 * these have a 10/100 PHY on a bus that refuses clause 45. */
static const struct zswitch_port {
	enum zswitch_model model;
	enum c45_bus bus;
} port_kinds[] = {
	{ MODEL_FAST, C45_NATIVE },
	{ MODEL_FAST, C45_AS_C22 },
	{ MODEL_FAST, C45_REFUSED },
	{ MODEL_FAST, C45_REFUSED },
	{ MODEL_PAGED, C45_REFUSED },
	{ MODEL_MULTIGIG, C45_NATIVE },
};

/* A register written since the module was loaded, kept apart from the
 * defaults: an MMD's (space: the device) or a page's (space: the page). */
struct zswitch_kept {
	u16 space;
	u16 reg;
	u16 value;
};

#define KEPT 16

struct zswitch_store {
	struct zswitch_kept regs[KEPT];
	int count;
};

/* The MII bus: the registers at every address, and whether the link bit is
 * to read low once more; the MMD registers written, and annex 22D's address
 * register, which the devices share. Only the ports' addresses answer. The
 * paged PHY's register 22 and its other pages, and the multi-gigabit PHY's
 * negotiation by clause 45 and the links of its MMDs (bit n: device n), are
 * their own. */
struct zswitch_phy {
	enum zswitch_model model;
	u16 regs[PHY_REGISTERS];
	bool link_dropped;
	u16 mmd_address;
	struct zswitch_store mmd;
	u8 page;
	struct zswitch_store pages;
	bool an_complete;
	unsigned long mmd_link_dropped;
};

static struct zswitch_phy phys[PHY_ADDRESSES];
static DEFINE_MUTEX(phy_lock);

/* The partner, whatever was advertised: every 10/100 mode with pause, and
 * for a gigabit PHY 1000BASE-T in both duplexes, with both receivers OK. */
#define PARTNER_ABILITIES 0x05e1
#define PARTNER_1000 (LPA_1000LOCALRXOK | LPA_1000REMRXOK | LPA_1000FULL | LPA_1000HALF)

#define MODES_10_100 (ADVERTISE_CSMA | ADVERTISE_100FULL | ADVERTISE_100HALF | ADVERTISE_10FULL | ADVERTISE_10HALF)
#define GIGABIT_STATUS (BMSR_100FULL | BMSR_100HALF | BMSR_10FULL | BMSR_10HALF | BMSR_ESTATEN | BMSR_ANEGCOMPLETE | \
			BMSR_ANEGCAPABLE | BMSR_LSTATUS | BMSR_ERCAP)

/* The clause-22 registers out of reset: auto-negotiation on, negotiated
 * with the partner above, at 100 Mbit/s full duplex for a 10/100 PHY and at
 * 1000 for a gigabit one. Registers 9, 10 and 15 only where the PHY is a
 * gigabit one. */
static const u16 c22_defaults[][PHY_REGISTERS] = {
	[MODEL_FAST] = {
		[MII_BMCR] = BMCR_ANENABLE | BMCR_SPEED100 | BMCR_FULLDPLX,
		[MII_BMSR] = 0x782d,
		[MII_PHYSID1] = 0x7a7a,
		[MII_PHYSID2] = 0x0010,
		[MII_ADVERTISE] = MODES_10_100,
		[MII_LPA] = LPA_LPACK | PARTNER_ABILITIES,
	},
	[MODEL_PAGED] = {
		[MII_BMCR] = BMCR_ANENABLE | BMCR_SPEED1000 | BMCR_FULLDPLX,
		[MII_BMSR] = GIGABIT_STATUS,
		[MII_PHYSID1] = MARVELL_PHY_ID_88E1510 >> 16,
		[MII_PHYSID2] = (MARVELL_PHY_ID_88E1510 & 0xffff) | 1,
		[MII_ADVERTISE] = MODES_10_100,
		[MII_LPA] = LPA_LPACK | PARTNER_ABILITIES,
		[MII_CTRL1000] = ADVERTISE_1000FULL | ADVERTISE_1000HALF,
		[MII_STAT1000] = PARTNER_1000,
		[MII_ESTATUS] = ESTATUS_1000_TFULL | ESTATUS_1000_THALF,
	},
	[MODEL_MULTIGIG] = {
		[MII_BMCR] = BMCR_ANENABLE | BMCR_SPEED1000 | BMCR_FULLDPLX,
		[MII_BMSR] = GIGABIT_STATUS,
		[MII_PHYSID1] = 0x7a7a,
		[MII_PHYSID2] = 0x0020,
		[MII_ADVERTISE] = MODES_10_100,
		[MII_LPA] = LPA_LPACK | PARTNER_ABILITIES,
		[MII_CTRL1000] = ADVERTISE_1000FULL | ADVERTISE_1000HALF,
		[MII_STAT1000] = PARTNER_1000,
		[MII_ESTATUS] = ESTATUS_1000_TFULL | ESTATUS_1000_THALF,
	},
};

static bool gigabit(const struct zswitch_phy *phy)
{
	return phy->model != MODEL_FAST;
}

/* The multi-gigabit PHY's partner by clause 45: the base page of 7.19, and
 * every multi-gigabit mode in 7.33. */
#define PARTNER_MULTIGIG (MDIO_AN_10GBT_STAT_LP2_5G | MDIO_AN_10GBT_STAT_LP5G | MDIO_AN_10GBT_STAT_LP10G)

/* An MMD register that does not read 0 out of reset. */
struct zswitch_mmd_default {
	u8 dev;
	u8 reg;
	u16 value;
};

#define FAST_EEE MDIO_EEE_100TX
#define PAGED_EEE (MDIO_EEE_100TX | MDIO_EEE_1000T)
#define MULTIGIG_EEE (MDIO_EEE_100TX | MDIO_EEE_1000T | MDIO_EEE_10GT)

static const struct zswitch_mmd_default fast_mmds[] = {
	{ MDIO_MMD_PCS, MDIO_PCS_EEE_ABLE, FAST_EEE },
	{ MDIO_MMD_AN, MDIO_AN_EEE_ADV, FAST_EEE },
	{ MDIO_MMD_AN, MDIO_AN_EEE_LPABLE, FAST_EEE },
};

static const struct zswitch_mmd_default paged_mmds[] = {
	{ MDIO_MMD_PCS, MDIO_PCS_EEE_ABLE, PAGED_EEE },
	{ MDIO_MMD_AN, MDIO_AN_EEE_ADV, PAGED_EEE },
	{ MDIO_MMD_AN, MDIO_AN_EEE_LPABLE, PAGED_EEE },
};

/* The status registers (1.1, 3.1, 7.1) and the partner's (7.19, 7.33) are
 * the negotiation's, below; the advertisement, 7.16, is register 4. */
static const struct zswitch_mmd_default multigig_mmds[] = {
	{ MDIO_MMD_PMAPMD, MDIO_CTRL1, MDIO_CTRL1_SPEED10G },
	{ MDIO_MMD_PMAPMD, MDIO_SPEED, MDIO_SPEED_10G | MDIO_PMA_SPEED_1000 | MDIO_PMA_SPEED_100 | MDIO_PMA_SPEED_10 },
	{ MDIO_MMD_PMAPMD, MDIO_CTRL2, MDIO_PMA_CTRL2_10GBT },
	{ MDIO_MMD_PMAPMD, MDIO_PMA_EXTABLE, MDIO_PMA_EXTABLE_10GBT | MDIO_PMA_EXTABLE_1000BT | MDIO_PMA_EXTABLE_100BTX |
						 MDIO_PMA_EXTABLE_10BT | MDIO_PMA_EXTABLE_NBT },
	{ MDIO_MMD_PMAPMD, MDIO_PMA_NG_EXTABLE, MDIO_PMA_NG_EXTABLE_2_5GBT | MDIO_PMA_NG_EXTABLE_5GBT },
	{ MDIO_MMD_PCS, MDIO_CTRL1, MDIO_CTRL1_SPEED10G },
	{ MDIO_MMD_PCS, MDIO_PCS_EEE_ABLE, MULTIGIG_EEE },
	{ MDIO_MMD_AN, MDIO_CTRL1, MDIO_AN_CTRL1_ENABLE | MDIO_AN_CTRL1_XNP },
	{ MDIO_MMD_AN, MDIO_AN_10GBT_CTRL, MDIO_AN_10GBT_CTRL_ADV2_5G | MDIO_AN_10GBT_CTRL_ADV5G | MDIO_AN_10GBT_CTRL_ADV10G },
	{ MDIO_MMD_AN, MDIO_AN_EEE_ADV, MULTIGIG_EEE },
	{ MDIO_MMD_AN, MDIO_AN_EEE_LPABLE, MULTIGIG_EEE },
};

/* The MMDs of each kind of PHY: which devices it has, their identifier (the
 * same in each) and their devices in package, and their other registers
 * that do not read 0 out of reset. */
static const struct zswitch_mmds {
	unsigned long devices; /* bit n: device n */
	u32 identifier;
	u16 in_package;
	const struct zswitch_mmd_default *regs;
	int count;
} model_mmds[] = {
	/* Their identifier names another model than registers 2 and 3 do
	 * (0x0011, not 0x0010), as a PHY's MMDs may. */
	[MODEL_FAST] = { BIT(MDIO_MMD_PMAPMD) | BIT(MDIO_MMD_PCS) | BIT(MDIO_MMD_AN), 0x7a7a0011,
			 MDIO_DEVS_PMAPMD | MDIO_DEVS_PCS | MDIO_DEVS_AN, fast_mmds, ARRAY_SIZE(fast_mmds) },
	/* EEE alone, through registers 13 and 14, as a gigabit PHY has it. */
	[MODEL_PAGED] = { BIT(MDIO_MMD_PCS) | BIT(MDIO_MMD_AN), MARVELL_PHY_ID_88E1510 | 1,
			  MDIO_DEVS_C22PRESENT | MDIO_DEVS_PCS | MDIO_DEVS_AN, paged_mmds, ARRAY_SIZE(paged_mmds) },
	[MODEL_MULTIGIG] = { BIT(MDIO_MMD_PMAPMD) | BIT(MDIO_MMD_PCS) | BIT(MDIO_MMD_AN), MARVELL_PHY_ID_88X3310,
			     MDIO_DEVS_C22PRESENT | MDIO_DEVS_PMAPMD | MDIO_DEVS_PCS | MDIO_DEVS_AN, multigig_mmds,
			     ARRAY_SIZE(multigig_mmds) },
};

static bool has_device(const struct zswitch_phy *phy, int dev)
{
	return dev < BITS_PER_LONG && (model_mmds[phy->model].devices & BIT(dev));
}

static struct zswitch_kept *kept(struct zswitch_store *store, int space, int reg)
{
	int i;

	for (i = 0; i < store->count; i++) {
		if (store->regs[i].space == space && store->regs[i].reg == reg)
			return &store->regs[i];
	}
	return NULL;
}

/* Writes past the room kept for them are lost. */
static void keep(struct zswitch_store *store, int space, int reg, u16 value)
{
	struct zswitch_kept *found = kept(store, space, reg);

	if (!found && store->count < KEPT) {
		found = &store->regs[store->count++];
		found->space = space;
		found->reg = reg;
	}
	if (found)
		found->value = value;
}

/* A device that is not there reads all ones. */
static u16 mmd_default(const struct zswitch_phy *phy, int dev, int reg)
{
	const struct zswitch_mmds *mmds = &model_mmds[phy->model];
	int i;

	if (!has_device(phy, dev))
		return 0xffff;
	switch (reg) {
	case MDIO_DEVID1:
		return mmds->identifier >> 16;
	case MDIO_DEVID2:
		return mmds->identifier & 0xffff;
	case MDIO_DEVS1:
		return mmds->in_package;
	}
	for (i = 0; i < mmds->count; i++) {
		if (mmds->regs[i].dev == dev && mmds->regs[i].reg == reg)
			return mmds->regs[i].value;
	}
	return 0;
}

/* The ports whose cable is out: their PHYs' link bit reads clear. Set
 * through the parameter link_down, below. */
static unsigned int link_down;

static int port_limit(void)
{
	int count = READ_ONCE(ports);

	return clamp(count, 1, PHY_ADDRESSES);
}

/* The address where a port's PHY answers. */
static int port_address(int port)
{
	return (READ_ONCE(phy_address) | port) & (PHY_ADDRESSES - 1);
}

static bool answers(int address)
{
	int port;

	for (port = 0; port < port_limit(); port++) {
		if (port_address(port) == address)
			return true;
	}
	return false;
}

static bool cable_out(int address)
{
	unsigned int out = READ_ONCE(link_down);
	int port;

	for (port = 0; port < port_limit(); port++) {
		if ((out & BIT(port)) && port_address(port) == address)
			return true;
	}
	return false;
}

/* A drop shows on the first read of each link bit after it: clause 22's
 * status register, and each MMD's status 1. */
static void drop_link(struct zswitch_phy *phy)
{
	phy->link_dropped = true;
	phy->mmd_link_dropped = model_mmds[phy->model].devices;
}

/* A reset clears registers 13 and 14, not the MMDs, nor register 22 and
 * the other pages. */
static void phy_defaults(struct zswitch_phy *phy)
{
	memcpy(phy->regs, c22_defaults[phy->model], sizeof(phy->regs));
	phy->mmd_address = 0;
}

/* An MMD register as it stands, written or not. */
static u16 mmd_stored(struct zswitch_phy *phy, int dev, int reg)
{
	struct zswitch_kept *written = kept(&phy->mmd, dev, reg);

	return written ? written->value : mmd_default(phy, dev, reg);
}

/* The multi-gigabit PHY's MMDs. Its negotiation by clause 45 (7.0's enable
 * and restart, as clause 22's register 0 has them) sets the partner's 7.19
 * and 7.33, and 7.1's completion; each device's status 1 shows the link.
 * The base page it advertises is one register, 7.16 by clause 45 and 4 by
 * clause 22, as a PHY of both clauses negotiates once: Realtek's RTL822x
 * driver (kernel 6.1) advertises through register 4, and a vendor register
 * for 2.5G, what a clause-45 driver writes into 7.16 and 7.32. */
static u16 multigig_mmd_read(struct zswitch_phy *phy, int address, int dev, int reg)
{
	u16 value;

	if (dev == MDIO_MMD_AN && reg == MDIO_AN_ADVERTISE)
		return phy->regs[MII_ADVERTISE];
	if (dev == MDIO_MMD_AN && reg == MDIO_AN_LPA)
		return phy->an_complete ? LPA_LPACK | PARTNER_ABILITIES : 0;
	if (dev == MDIO_MMD_AN && reg == MDIO_AN_10GBT_STAT)
		return phy->an_complete ? PARTNER_MULTIGIG : 0;
	if (reg != MDIO_STAT1 || !has_device(phy, dev))
		return mmd_stored(phy, dev, reg);
	if (dev == MDIO_MMD_AN)
		value = MDIO_AN_STAT1_ABLE | MDIO_STAT1_LSTATUS |
			(phy->an_complete ? MDIO_AN_STAT1_COMPLETE | MDIO_AN_STAT1_LPABLE : 0);
	else
		value = MDIO_STAT1_LPOWERABLE | MDIO_STAT1_LSTATUS;
	/* Latched low, as clause 22's link bit is. */
	if ((phy->mmd_link_dropped & BIT(dev)) || cable_out(address)) {
		value &= ~MDIO_STAT1_LSTATUS;
		phy->mmd_link_dropped &= ~BIT(dev);
	}
	return value;
}

/* What the PHY itself sets: its status, identifier, abilities and partner. */
static bool multigig_read_only(int dev, int reg)
{
	switch (reg) {
	case MDIO_STAT1:
	case MDIO_DEVID1:
	case MDIO_DEVID2:
	case MDIO_SPEED:
	case MDIO_DEVS1:
	case MDIO_DEVS2:
		return true;
	}
	switch (dev) {
	case MDIO_MMD_PMAPMD:
		return reg == MDIO_PMA_EXTABLE || reg == MDIO_PMA_NG_EXTABLE;
	case MDIO_MMD_PCS:
		return reg == MDIO_PCS_EEE_ABLE;
	case MDIO_MMD_AN:
		return reg == MDIO_AN_LPA || reg == MDIO_AN_10GBT_STAT || reg == MDIO_AN_EEE_LPABLE;
	}
	return false;
}

/* A device's reset bit clears itself, and brings the device's registers
 * back; 7.0's restart bit clears itself. */
static void multigig_mmd_write(struct zswitch_phy *phy, int dev, int reg, u16 value)
{
	u16 before = mmd_stored(phy, dev, reg);
	bool restart = value & MDIO_AN_CTRL1_RESTART;
	int i;

	if (multigig_read_only(dev, reg))
		return;
	if (reg == MDIO_CTRL1 && (value & MDIO_CTRL1_RESET)) {
		for (i = phy->mmd.count - 1; i >= 0; i--) {
			if (phy->mmd.regs[i].space == dev)
				phy->mmd.regs[i] = phy->mmd.regs[--phy->mmd.count];
		}
		if (dev == MDIO_MMD_AN) {
			phy->regs[MII_ADVERTISE] = c22_defaults[phy->model][MII_ADVERTISE];
			phy->an_complete = true;
		}
		drop_link(phy);
		return;
	}
	if (dev == MDIO_MMD_AN && reg == MDIO_AN_ADVERTISE) {
		phy->regs[MII_ADVERTISE] = value;
		return;
	}
	if (dev == MDIO_MMD_AN && reg == MDIO_CTRL1) {
		value &= ~MDIO_AN_CTRL1_RESTART;
		if (!(value & MDIO_AN_CTRL1_ENABLE)) {
			phy->an_complete = false;
			if (before != value)
				drop_link(phy);
		} else if (restart || !(before & MDIO_AN_CTRL1_ENABLE)) {
			/* A restart, or a return to negotiation, negotiates at once. */
			phy->an_complete = true;
			drop_link(phy);
		}
	}
	keep(&phy->mmd, dev, reg, value);
}

static u16 mmd_read(int address, int dev, int reg)
{
	struct zswitch_phy *phy = &phys[address];

	if (!answers(address))
		return 0xffff;
	if (phy->model == MODEL_MULTIGIG)
		return multigig_mmd_read(phy, address, dev, reg);
	return mmd_stored(phy, dev, reg);
}

/* Writes to a device that is not there are lost. */
static void mmd_write(int address, int dev, int reg, u16 value)
{
	struct zswitch_phy *phy = &phys[address];

	if (!answers(address) || !has_device(phy, dev))
		return;
	if (phy->model == MODEL_MULTIGIG)
		multigig_mmd_write(phy, dev, reg, value);
	else
		keep(&phy->mmd, dev, reg, value);
}

/* Register 14 by annex 22D: the address register under function 00 of
 * register 13, else the MMD register at that address, which functions 10
 * (after every access) and 11 (after writes) move on. */
static u16 mmd_data(struct zswitch_phy *phy, int address, bool writing, u16 value)
{
	u16 control = phy->regs[MII_MMD_CTRL];
	int dev = control & MII_MMD_CTRL_DEVAD_MASK;
	u16 function = control & 0xc000;

	if (function == MII_MMD_CTRL_ADDR) {
		if (writing)
			phy->mmd_address = value;
		return phy->mmd_address;
	}
	if (writing)
		mmd_write(address, dev, phy->mmd_address, value);
	else
		value = mmd_read(address, dev, phy->mmd_address);
	if (function == MII_MMD_CTRL_INCR_RDWT || (function == MII_MMD_CTRL_INCR_ON_WT && writing))
		phy->mmd_address++;
	return value;
}

/* The paged PHY's registers other than 22 on a page other than 0: storage
 * of their own, which reads 0 until written. */
static bool paged_away(const struct zswitch_phy *phy, int reg)
{
	return phy->model == MODEL_PAGED && reg != MARVELL_PAGE && phy->page != 0;
}

/* Where nothing answers, the bus reads all ones, as a real one does. */
static u16 phy_read(int address, int reg)
{
	struct zswitch_phy *phy = &phys[address];
	struct zswitch_kept *written;
	u16 value;

	if (!answers(address))
		return 0xffff;
	if (phy->model == MODEL_PAGED && reg == MARVELL_PAGE)
		return phy->page;
	if (paged_away(phy, reg)) {
		written = kept(&phy->pages, phy->page, reg);
		return written ? written->value : 0;
	}
	if (reg == MII_MMD_DATA)
		return mmd_data(phy, address, false, 0);
	value = phy->regs[reg];
	/* The link bit latches low: a drop shows on the first read after it. */
	if (reg == MII_BMSR && (phy->link_dropped || cable_out(address))) {
		value &= ~BMSR_LSTATUS;
		phy->link_dropped = false;
	}
	return value;
}

static void negotiated(struct zswitch_phy *phy)
{
	phy->regs[MII_LPA] = LPA_LPACK | PARTNER_ABILITIES;
	if (gigabit(phy))
		phy->regs[MII_STAT1000] = PARTNER_1000;
	phy->regs[MII_BMSR] |= BMSR_ANEGCOMPLETE;
}

static void phy_write_control(struct zswitch_phy *phy, u16 value)
{
	u16 before = phy->regs[MII_BMCR];

	if (value & BMCR_RESET) {
		phy_defaults(phy);
		drop_link(phy);
		return;
	}
	phy->regs[MII_BMCR] = value & ~BMCR_ANRESTART;
	if (value & BMCR_ANENABLE) {
		/* A restart, or a return from forced mode, negotiates at once. */
		if ((value & BMCR_ANRESTART) || !(before & BMCR_ANENABLE)) {
			negotiated(phy);
			drop_link(phy);
		}
	} else {
		phy->regs[MII_LPA] = 0;
		if (gigabit(phy))
			phy->regs[MII_STAT1000] = 0;
		phy->regs[MII_BMSR] &= ~BMSR_ANEGCOMPLETE;
		if (before != value)
			drop_link(phy);
	}
}

static void phy_write(int address, int reg, u16 value)
{
	struct zswitch_phy *phy = &phys[address];

	if (!answers(address))
		return;
	if (phy->model == MODEL_PAGED && reg == MARVELL_PAGE) {
		phy->page = value & 0xff;
		return;
	}
	if (paged_away(phy, reg)) {
		keep(&phy->pages, phy->page, reg, value);
		return;
	}
	switch (reg) {
	case MII_BMCR:
		phy_write_control(phy, value);
		break;
	case MII_BMSR:
	case MII_PHYSID1:
	case MII_PHYSID2:
	case MII_LPA:
		break; /* read-only */
	case MII_STAT1000:
	case MII_ESTATUS:
		if (!gigabit(phy))
			phy->regs[reg] = value;
		break; /* read-only where the PHY has them */
	case MII_MMD_DATA:
		mmd_data(phy, address, true, value);
		break;
	default:
		phy->regs[reg] = value;
	}
}

/* port_reg: "<port> <register> <value>" sets a register of a port's PHY as
 * it stands, past the PHY's own rules; reading it lists the ports' PHYs. */
static int port_reg_set(const char *text, const struct kernel_param *kp)
{
	int port, reg, value;

	if (sscanf(text, "%i %i %i", &port, &reg, &value) != 3 || port < 0 || port >= PHY_ADDRESSES ||
	    reg < 0 || reg >= PHY_REGISTERS || value < 0 || value > 0xffff)
		return -EINVAL;
	mutex_lock(&phy_lock);
	phys[port_address(port)].regs[reg] = value;
	mutex_unlock(&phy_lock);
	return 0;
}

static int port_reg_get(char *buffer, const struct kernel_param *kp)
{
	int used = 0;
	int port, reg;

	mutex_lock(&phy_lock);
	for (port = 0; port < port_limit(); port++) {
		int address = port_address(port);

		used += scnprintf(buffer + used, PAGE_SIZE - used, "port %d phy %d:", port, address);
		for (reg = 0; reg <= MII_LPA; reg++)
			used += scnprintf(buffer + used, PAGE_SIZE - used, " %04x", phys[address].regs[reg]);
		used += scnprintf(buffer + used, PAGE_SIZE - used, "\n");
	}
	mutex_unlock(&phy_lock);
	return used;
}

static const struct kernel_param_ops port_reg_ops = {
	.set = port_reg_set,
	.get = port_reg_get,
};
module_param_cb(port_reg, &port_reg_ops, NULL, 0644);
MODULE_PARM_DESC(port_reg, "\"<port> <register> <value>\" sets a register of a port's PHY");

/* link_down: a bitmask of ports whose link is down, as if their cables were
 * out, until the bit is cleared again. A drop latches, as it does in a PHY:
 * a link back up before anybody read the status still reads low once. */
static int link_down_set(const char *text, const struct kernel_param *kp)
{
	unsigned int before;
	int error, port;

	mutex_lock(&phy_lock);
	before = link_down;
	error = param_set_uint(text, kp);
	if (!error) {
		for (port = 0; port < port_limit(); port++) {
			if (link_down & ~before & BIT(port))
				drop_link(&phys[port_address(port)]);
		}
	}
	mutex_unlock(&phy_lock);
	return error;
}

static const struct kernel_param_ops link_down_ops = {
	.set = link_down_set,
	.get = param_get_uint,
};
module_param_cb(link_down, &link_down_ops, &link_down, 0644);
MODULE_PARM_DESC(link_down, "a bitmask of ports whose link is down (bit n: port n), latched as a PHY latches a drop");

/* The bus a clause-45 request meets, by the port at its address (see the
 * top); where no port is, nothing answers. */
static enum c45_bus c45_bus_at(int address)
{
	int port;

	for (port = 0; port < port_limit(); port++) {
		if (port_address(port) == address)
			return port < ARRAY_SIZE(port_kinds) ? port_kinds[port].bus : C45_REFUSED;
	}
	return C45_NATIVE;
}

static int c45_request(int cmd, struct mii_ioctl_data *mii)
{
	int address = (mii->phy_id & MDIO_PHY_ID_PRTAD) >> 5;
	int dev = mii->phy_id & MDIO_PHY_ID_DEVAD;

	switch (c45_bus_at(address)) {
	case C45_REFUSED:
		return -EOPNOTSUPP;
	case C45_AS_C22:
		if (cmd == SIOCGMIIREG)
			mii->val_out = phy_read(address, mii->reg_num & (PHY_REGISTERS - 1));
		else
			phy_write(address, mii->reg_num & (PHY_REGISTERS - 1), mii->val_in);
		return 0;
	case C45_NATIVE:
		if (cmd == SIOCGMIIREG)
			mii->val_out = mmd_read(address, dev, mii->reg_num);
		else
			mmd_write(address, dev, mii->reg_num, mii->val_in);
		return 0;
	}
	return 0;
}

/* Counts the caller, and gives the errno of a request that is to fail. */
static int arrival(int cmd)
{
	unsigned int failing = READ_ONCE(fail_request);

	if (in_compat_syscall())
		compat_calls++;
	else
		native_calls++;
	if (failing != 0 && (unsigned int)cmd == failing)
		return -READ_ONCE(fail_errno);
	return 0;
}

static int zswitch_eth_ioctl(struct net_device *dev, struct ifreq *ifr, int cmd)
{
	struct mii_ioctl_data *mii = if_mii(ifr);
	int error;

	if (cmd != SIOCGMIIPHY && cmd != SIOCGMIIREG && cmd != SIOCSMIIREG)
		return -EOPNOTSUPP;
	error = arrival(cmd);
	if (error)
		return error;
	mutex_lock(&phy_lock);
	if (cmd != SIOCGMIIPHY && (mii->phy_id & MDIO_PHY_ID_C45)) {
		error = c45_request(cmd, mii);
		mutex_unlock(&phy_lock);
		return error;
	}
	switch (cmd) {
	case SIOCGMIIPHY:
		mii->phy_id = READ_ONCE(phy_address) & 0xffff;
		break;
	case SIOCGMIIREG:
		mii->val_out = phy_read(mii->phy_id & (PHY_ADDRESSES - 1), mii->reg_num & (PHY_REGISTERS - 1));
		break;
	case SIOCSMIIREG:
		phy_write(mii->phy_id & (PHY_ADDRESSES - 1), mii->reg_num & (PHY_REGISTERS - 1), mii->val_in);
		break;
	}
	mutex_unlock(&phy_lock);
	return 0;
}

/* `data` is the caller's ifr_data, already converted by the kernel for a
 * 32-bit caller; ifr->ifr_data is not, and must not be used. */
static int zswitch_siocdevprivate(struct net_device *dev, struct ifreq *ifr, void __user *data, int cmd)
{
	int count = READ_ONCE(ports);
	unsigned int map;
	int result;

	if (cmd != SIOCSVPORTENABLE && cmd != SIOCSVPORTDISABLE && cmd != SIOCGVPORTQUERY &&
	    cmd != SIOCGQUERYNUMPORTS)
		return -EOPNOTSUPP;
	result = arrival(cmd);
	if (result)
		return result;
	if (cmd == SIOCGQUERYNUMPORTS)
		return copy_to_user(data, &count, sizeof(count)) ? -EFAULT : 0;

	if (cmd != SIOCGVPORTQUERY && !ns_capable(dev_net(dev)->user_ns, CAP_NET_ADMIN))
		return -EPERM;
	result = READ_ONCE(vport_result);
	if (result)
		return result;
	switch (cmd) {
	case SIOCSVPORTENABLE:
		WRITE_ONCE(vport_map, 1);
		break;
	case SIOCSVPORTDISABLE:
		WRITE_ONCE(vport_map, 0);
		break;
	case SIOCGVPORTQUERY:
		map = READ_ONCE(vport_map);
		if (copy_to_user(data, &map, sizeof(map)))
			return -EFAULT;
		break;
	}
	return 0;
}

/* Nothing is sent anywhere: the interfaces exist for their requests. */
static netdev_tx_t zswitch_start_xmit(struct sk_buff *skb, struct net_device *dev)
{
	dev->stats.tx_dropped++;
	dev_kfree_skb(skb);
	return NETDEV_TX_OK;
}

static const struct net_device_ops zswitch_ops = {
	.ndo_start_xmit = zswitch_start_xmit,
	.ndo_eth_ioctl = zswitch_eth_ioctl,
	.ndo_siocdevprivate = zswitch_siocdevprivate,
};

static struct net_device *interfaces[2];

static int add_interface(int index, const char *pattern)
{
	struct net_device *dev = alloc_netdev(0, pattern, NET_NAME_USER, ether_setup);
	int error;

	if (!dev)
		return -ENOMEM;
	dev->netdev_ops = &zswitch_ops;
	eth_hw_addr_random(dev);
	error = register_netdev(dev);
	if (error) {
		free_netdev(dev);
		return error;
	}
	interfaces[index] = dev;
	return 0;
}

static void remove_interfaces(void)
{
	int i;

	for (i = 0; i < ARRAY_SIZE(interfaces); i++) {
		if (interfaces[i]) {
			unregister_netdev(interfaces[i]);
			free_netdev(interfaces[i]);
			interfaces[i] = NULL;
		}
	}
}

static int __init zswitch_init(void)
{
	int error;
	int i;

	/* The lower port keeps an address that two ports share. */
	for (i = ARRAY_SIZE(port_kinds) - 1; i >= 0; i--)
		phys[port_address(i)].model = port_kinds[i].model;
	for (i = 0; i < PHY_ADDRESSES; i++) {
		phy_defaults(&phys[i]);
		phys[i].an_complete = true;
	}
	error = add_interface(0, name);
	if (!error)
		error = add_interface(1, second_name);
	if (error) {
		remove_interfaces();
		return error;
	}
	pr_info("zswitch: %s and %s, %d ports, PHY address %d\n", interfaces[0]->name, interfaces[1]->name, ports,
		phy_address);
	return 0;
}

static void __exit zswitch_exit(void)
{
	remove_interfaces();
}

module_init(zswitch_init);
module_exit(zswitch_exit);
MODULE_DESCRIPTION("A switch driver's MII and private requests, for testing zorvex");
MODULE_LICENSE("GPL");
